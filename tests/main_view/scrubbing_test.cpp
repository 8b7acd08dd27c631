// Dragging the position thumb: the main picture and the elapsed time follow it (the first
// picture of the thumb's second while moving), one seek at a time, the exact picture on release.
#include <QTest>

#include <vector>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/position_scrub.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::wait_until;

class ScrubbingTest : public test::ViewTest {};

// A window whose pictures come only when the test says: what reaches the player while a seek is
// on its way.
TEST_F(ScrubbingTest, OneSeekAtATimeAndTheLatestPositionWins) {
    std::vector<int> sent;
    uint64_t drawn = 0;
    QObject parent;
    CPositionScrub scrub(&parent, [&](int i) { sent.push_back(i); }, [&] { return drawn; });
    struct Step {
        int request;      // -1: the window draws the picture of the seek on its way
        std::vector<int> sent_after;
    };
    const Step steps[] = {
        {5, {5}},             // nothing on its way: at once
        {6, {5}},             // waits
        {9, {5}},             // replaces 6
        {12, {5}},            // replaces 9
        {-1, {5, 12}},        // 5 shown: the latest goes, 6 and 9 never do
        {12, {5, 12}},        // the one on its way again: nothing new
        {-1, {5, 12}},        // 12 shown, nothing waits
        {12, {5, 12}},        // already shown
        {3, {5, 12, 3}},
    };
    for (const Step& s : steps) {
        if (s.request < 0) {
            ++drawn;
            test::settle(3);
        } else {
            scrub.Request(s.request);
        }
        EXPECT_EQ(sent, s.sent_after) << s.request;
    }
    // The release's exact seek takes over: what waits is dropped.
    scrub.Request(20);
    scrub.Cancel();
    ++drawn;
    test::settle(3);
    EXPECT_EQ(sent, (std::vector<int>{5, 12, 3}));
    EXPECT_FALSE(scrub.Busy());
}

TEST_F(ScrubbingTest, ThePictureAndTheElapsedTimeFollowADraggedThumb) {
    auto view = make_view();
    play(*view, record(4));
    const std::vector<uint32_t> positions = view->FramePositions();
    ASSERT_EQ(positions.size(), 40u);
    view->OnCommand(idc::kFirst);  // FIRST: paused
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    CLabel* elapsed = view->Label(idc::kElapsedTime);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->Pos2Pixel(0), 5));
    struct Case {
        int thumb;   // the index the thumb is moved to
        int shown;   // the picture shown while it stays there
        const char* time;
    };
    // Ten pictures a second: the first of the thumb's second. The first move comes right after
    // FIRST, as a user's would.
    const Case cases[] = {{25, 20, "00:00:02 / 00:00:04"}, {37, 30, "00:00:03 / 00:00:04"},
                          {12, 10, "00:00:01 / 00:00:04"}, {3, 0, "00:00:00 / 00:00:04"}};
    CVideoWnd* main = view->VideoWindow(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thumb);
        // The mouse reports twice as it comes to rest, a pixel apart, in the same second.
        QTest::mouseMove(slider, QPoint(slider->Pos2Pixel(c.thumb), 5));
        QTest::mouseMove(slider, QPoint(slider->Pos2Pixel(c.thumb) + 1, 5));
        ASSERT_TRUE(slider->IsDragging());
        const int at = slider->GetPosition();
        ASSERT_NEAR(at, c.thumb, 1);  // a pixel of the track spans more than one picture
        ASSERT_TRUE(wait_until([&] { return view->Player().shown_picture_index() == c.shown; }))
            << view->Player().shown_picture_index();
        // Drawn in the window, not only named by the player.
        EXPECT_TRUE(wait_until([&] {
            return main->DrawnChunkPosition() == int64_t(positions[size_t(c.shown)]);
        })) << main->DrawnChunkPosition();
        EXPECT_TRUE(wait_until([&] { return elapsed->text() == c.time; }))
            << elapsed->text().toStdString();
        // One seek for each place the thumb stops at: none was cut short and sent again.
        ASSERT_NE(view->Scrub(), nullptr);
        EXPECT_EQ(view->Scrub()->SeeksSent(), int(&c - cases) + 1);
        EXPECT_EQ(slider->GetPosition(), at) << "the thumb stays where the mouse put it";
        EXPECT_EQ(view->Player().get_state(), PlayState::First) << "paused stays paused";
    }
    // A fast sweep: it ends on the picture of the last position.
    for (int i = 4; i <= 36; ++i) QTest::mouseMove(slider, QPoint(slider->Pos2Pixel(i), 5));
    ASSERT_TRUE(wait_until([&] { return view->Player().shown_picture_index() == 30; }));
    // The release shows exactly the picture there.
    const int released = slider->GetPosition();
    ASSERT_GT(released, 30);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->Pos2Pixel(36), 5));
    ASSERT_TRUE(wait_until([&] { return view->Player().shown_picture_index() == released; }))
        << view->Player().shown_picture_index();
    EXPECT_TRUE(wait_until([&] {
        return main->DrawnChunkPosition() == int64_t(positions[size_t(released)]);
    }));
    test::settle(10);
    EXPECT_EQ(view->Player().shown_picture_index(), released) << "no scrub seek comes after it";

    EXPECT_EQ(view->Player().get_state(), PlayState::First);
}

}  // namespace
}  // namespace kov
