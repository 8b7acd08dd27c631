// The blur review's find (run on entering it) finds the very tracks kovtool detect and the clip
// export find on the record: the same pool of finders and the same find interval.
#include <cstdlib>

#include "app/main_view/main_view_privacy.h"
#include "features/privacy/privacy_overlay.h"
#include "privacy/record_finding.h"
#include "tests/main_view/view_fixture.h"
#include "tests/privacy/privacy_fixtures.h"
#include "tools/synth/record_synth.h"

namespace kov {
namespace {

using test::wait_until;

class PrivacyWindowFindTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        setenv("KOV_DATA_DIR", dir_.file("data").c_str(), 1);
        setenv("KOV_MODEL_DIR", KOV_BIN_DIR "/models", 1);
    }
    void TearDown() override {
        unsetenv("KOV_DATA_DIR");
        unsetenv("KOV_MODEL_DIR");
    }
};

TEST_F(PrivacyWindowFindTest, TheReviewFindsTheTracksEveryOtherFinderFinds) {
    // The player's head moving over the photo.
    const auto scene = test::moving_head_scene(ScenePlace{60, 60, 90}, ScenePlace{400, 240, 110}, true);
    if (!scene) GTEST_SKIP() << "opencv-doc's messi5.jpg is missing";
    std::string why;
    // 30 pictures a second: a find every 10th, where a find every 5th gave other tracks.
    const std::string rec = test::make_record(dir_, test::scene_record_options(scene, 2, 30));

    privacy::RecordPictureSource source;
    ASSERT_TRUE(source.open(rec, &why)) << why;
    privacy::DetectorOptions d;
    d.plates = true;
    privacy::RecordFinding found;
    ASSERT_TRUE(privacy::find_record_tracks(source, 0, source.count(), d,
                                            privacy::BuildOptions{.detect_every = 0}, nullptr, {},
                                            &found, &why))
        << why;
    ASSERT_FALSE(found.tracks.empty());
    privacy::TrackReview expected;
    expected.merge_found(found.tracks);

    auto view = make_view();
    play(*view, rec);
    auto* review = view->findChild<CMainViewPrivacy*>(QStringLiteral("privacyReviewMode"));
    ASSERT_NE(review, nullptr);
    review->Enter();  // nothing reviewed yet: it finds
    auto* overlay = view->findChild<CPrivacyOverlay*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(wait_until([&] {
        return !review->Busy() && overlay->Status().contains(QString::fromStdString(found.finders));
    })) << overlay->Status().toStdString();
    EXPECT_EQ(review->Review().set().tracks, expected.set().tracks);
    review->Leave();
}

}  // namespace
}  // namespace kov
