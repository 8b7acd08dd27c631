// The blur review over the main picture: a box dragged on the paused picture becomes a track
// followed along the moving picture, is kept by the record's content in the data folder and
// blurred by the window's clip export; a track removed stays removed after leaving and coming
// back, and Tab steps to a track's first picture.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/main_view_privacy.h"
#include "features/export/export_jobs.h"
#include "features/privacy/privacy_overlay.h"
#include "privacy/track_store.h"
#include "tests/main_view/view_fixture.h"
#include "tests/privacy/privacy_fixtures.h"
#include "ui/controls/bitmap_slider.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

void drag(QWidget* w, QPoint from, QPoint to) {
    const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &e);
}

class PrivacyReviewTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        setenv("KOV_DATA_DIR", dir_.file("data").c_str(), 1);
    }
    void TearDown() override { unsetenv("KOV_DATA_DIR"); }
};

TEST_F(PrivacyReviewTest, ADraggedBoxIsFollowedKeptAndExportedAndARemovedTrackStaysRemoved) {
    const auto scene = test::moving_block_scene();
    const std::string rec = test::make_record(dir_, test::scene_record_options(scene, 3, 10));
    auto view = make_view();
    play(*view, rec);
    auto* review = view->findChild<CMainViewPrivacy*>(QStringLiteral("privacyReviewMode"));
    ASSERT_NE(review, nullptr);
    review->Enter();
    ASSERT_TRUE(review->Active());
    ASSERT_TRUE(wait_until([&] { return !review->Busy(); }, 120000));  // read, then found
    CPrivacyOverlay* overlay = review->Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->Status().contains(QStringLiteral("Blur review"))) << overlay->Status().toStdString();

    // The box goes round the block where the shown picture has it.
    view->SeekToPictureIndex(12);
    test::settle(30);
    const int shown = view->Slider(idc::kPositionSlider)->GetPosition();
    ASSERT_GE(shown, 0);
    const SceneBox at12 = scene_sprite_box(*scene, shown, 30);
    drag(overlay, overlay->ToWidget({at12.x, at12.y, 1, 1}).topLeft(),
         overlay->ToWidget({at12.x + at12.w, at12.y + at12.h, 1, 1}).topLeft());
    ASSERT_EQ(review->Review().set().tracks.size(), 1u);
    ASSERT_TRUE(wait_until([&] { return !review->Busy(); }, 120000));
    const privacy::Track& t = review->Review().set().tracks.front();
    EXPECT_EQ(t.kind, privacy::TrackKind::Manual);
    // Followed both ways over the moving block (every picture of the record here).
    int on_block = 0;
    for (int64_t p = 0; p < 30; ++p)
        if (const privacy::TrackBox* b = t.at(p)) {
            const SceneBox s = scene_sprite_box(*scene, p, 30);
            if (privacy::overlap(b->box, {s.x, s.y, s.w, s.h}) >= 0.5) ++on_block;
        }
    EXPECT_GE(on_block, 27);


    // Kept in the data folder once followed, and the window's export blurs it.
    privacy::TrackSet stored;
    bool found = false;
    std::string why;
    ASSERT_TRUE(wait_until([&] {
        return privacy::load_stored_tracks(rec, &stored, &found, &why) && found &&
               stored.tracks.size() == 1 && stored.tracks[0].boxes.size() > 1;
    })) << why;
    std::atomic<bool> stop{false};
    const std::string out = dir_.file("clip.mp4");
    const ExportOutcome done = ExportClip({qs(rec)}, qs(out), false, -1, -1, stop, {});
    ASSERT_EQ(done.kind, ExportOutcome::Done) << done.message.toStdString();
    const std::string pgm = dir_.file("p12.pgm");
    const test::RunResult d = test::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", out,
                                                 "-vf", "select=eq(n\\," + std::to_string(shown) + ")", "-frames:v", "1",
                                                 "-pix_fmt", "gray", pgm});
    ASSERT_EQ(d.exit_code, 0) << d.err;
    const std::vector<uint8_t> img = test::read_file(pgm);
    ASSERT_GE(img.size(), size_t(640 * 480));
    const uint8_t* px = img.data() + img.size() - 640 * 480;
    // The block's rings and bars are gone: little is left of their contrast.
    int lo = 255, hi = 0;
    for (int y = at12.y + 20; y < at12.y + at12.h - 20; ++y)
        for (int x = at12.x + 20; x < at12.x + at12.w - 20; ++x) {
            lo = std::min<int>(lo, px[y * 640 + x]);
            hi = std::max<int>(hi, px[y * 640 + x]);
        }
    EXPECT_LT(hi - lo, 60);

    test::settle(20);
    if (const char* shots = std::getenv("KOV_PRIVACY_SHOT")) view->grab().save(QString::fromLocal8Bit(shots));

    // Tab goes to the track's first picture; Del removes it, for good.
    view->SeekToPictureIndex(25);
    ASSERT_TRUE(wait_until([&] { return view->Slider(idc::kPositionSlider)->GetPosition() == 25; }));
    key(overlay, Qt::Key_Tab);
    EXPECT_EQ(overlay->Selected(), t.id);
    ASSERT_TRUE(wait_until([&] {
        return view->Slider(idc::kPositionSlider)->GetPosition() == int(t.boxes.front().picture);
    }));
    // The picture itself is drawn there and stays (the review's figures are its own), and the
    // overlay draws that picture's boxes.
    const int64_t first_position = int64_t(view->FramePositions()[size_t(t.boxes.front().picture)]);
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->DrawnChunkPosition() == first_position; }))
        << "drawn: " << view->VideoWindow(0)->DrawnChunkPosition();
    test::settle(10);
    EXPECT_EQ(view->VideoWindow(0)->DrawnChunkPosition(), first_position);
    EXPECT_TRUE(IsPausedState(view->Player().get_state()));
    EXPECT_TRUE(wait_until([&] { return overlay->Picture() == t.boxes.front().picture; }))
        << "the overlay is at " << overlay->Picture();
    EXPECT_TRUE(overlay->Status().contains(QStringLiteral("1 track."))) << overlay->Status().toStdString();
    key(overlay, Qt::Key_Delete);
    EXPECT_TRUE(review->Review().set().tracks.empty());
    review->Leave();
    EXPECT_FALSE(review->Active());
    review->Enter();
    ASSERT_TRUE(wait_until([&] { return !review->Busy(); }, 120000));
    EXPECT_TRUE(review->Review().set().tracks.empty());
    // Saved on the worker, after the jobs before it.
    EXPECT_TRUE(wait_until([&] {
        return privacy::load_stored_tracks(rec, &stored, &found, &why) && found &&
               stored.tracks.empty() && stored.removed.size() == 1;
    })) << stored.tracks.size() << " tracks, " << stored.removed.size() << " removed";
}

}  // namespace
}  // namespace kov
