// The blur review names the finders its find ran with in the review's status line, and what
// a finder that fell back to the cascades cannot see.
#include <cstdlib>

#include "app/main_view/main_view_privacy.h"
#include "features/privacy/privacy_overlay.h"
#include "tests/main_view/view_fixture.h"
#include "tests/privacy/privacy_fixtures.h"

namespace kov {
namespace {

using test::wait_until;

class PrivacyFinderStatusTest : public test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        setenv("KOV_DATA_DIR", dir_.file("data").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KOV_DATA_DIR");
        unsetenv("KOV_MODEL_DIR");
    }
};

TEST_F(PrivacyFinderStatusTest, TheStatusNamesTheFindersAndWhatAFallBackMisses) {
    // An empty model folder: the cascades run, and the status says so.
    setenv("KOV_MODEL_DIR", dir_.path().c_str(), 1);
    const std::string rec =
        test::make_record(dir_, test::scene_record_options(test::moving_block_scene(), 1, 10));
    auto view = make_view();
    play(*view, rec);
    auto* review = view->findChild<CMainViewPrivacy*>(QStringLiteral("privacyReviewMode"));
    ASSERT_NE(review, nullptr);
    review->Enter();
    ASSERT_TRUE(review->Active());
    auto* overlay = view->findChild<CPrivacyOverlay*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(wait_until([&] { return overlay->Status().contains(QStringLiteral("plates: plate cascade (ru)")); }))
        << overlay->Status().toStdString();
    EXPECT_TRUE(overlay->Status().contains(QStringLiteral("Russian plates only"))) << overlay->Status().toStdString();
    EXPECT_TRUE(overlay->Status().contains(QStringLiteral("faces: face cascades"))) << overlay->Status().toStdString();
    review->Leave();
}

}  // namespace
}  // namespace kov
