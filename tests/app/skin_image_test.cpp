#include "platform/qt/skin_image.h"

#include <QApplication>
#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Pixmaps need an application object; create one unless another part of this test program did.
class SkinAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SkinAppEnvironment);

struct Picture {
    int id;
    int width, height;
};

// Every picture the main window draws, with the size of the control that shows it.
const Picture kPictures[] = {
    {551, 1024, 768},  // background
    {649, 320, 240},   // idle picture of the video windows
    // Back Step
    {737, 14, 17}, {738, 14, 17}, {735, 14, 17}, {736, 14, 17},
    // BACK PLAY
    {734, 33, 33}, {728, 33, 33}, {732, 33, 33}, {733, 33, 33},
    // PAUSE
    {717, 13, 17}, {718, 13, 17}, {715, 13, 17}, {716, 13, 17},
    // PLAY
    {713, 33, 33}, {714, 33, 33}, {711, 33, 33}, {712, 33, 33},
    // PLAY STEP
    {721, 14, 17}, {722, 14, 17}, {719, 14, 17}, {720, 14, 17},
    // FIRST
    {743, 13, 17}, {744, 13, 17}, {741, 13, 17}, {742, 13, 17},
    // CAPTURE
    {690, 36, 33}, {691, 36, 33}, {688, 36, 33}, {689, 36, 33},
    // PRINT
    {694, 36, 33}, {695, 36, 33}, {692, 36, 33}, {693, 36, 33},
    // BACKUP
    {682, 36, 33}, {683, 36, 33}, {680, 36, 33}, {681, 36, 33},
    // SETUP
    {686, 50, 37}, {687, 50, 37}, {684, 50, 37}, {685, 50, 37},
    // OPEN
    {747, 18, 12}, {748, 18, 12}, {745, 18, 12}, {746, 18, 12},
    // MINIMIZE
    {755, 19, 23}, {756, 19, 23}, {753, 19, 23}, {754, 19, 23},
    // ADD
    {771, 18, 16}, {772, 18, 16}, {769, 18, 16}, {770, 18, 16},
    // EXIT
    {702, 19, 23}, {704, 19, 23}, {698, 19, 23}, {700, 19, 23},
    // slider channels (the slider takes its size from them)
    {723, 620, 10}, {724, 620, 10},
    {760, 157, 10}, {761, 157, 10},
    {765, 157, 10}, {766, 157, 10},
};

TEST(SkinImage, EveryPictureLoadsWithItsControlsSize) {
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE("picture " + std::to_string(pic.id));
        const QImage image = kov::LoadSkinImage(pic.id);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), pic.width);
        EXPECT_EQ(image.height(), pic.height);
        const QPixmap pixmap = kov::LoadSkinPixmap(pic.id);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), image.size());
    }
}

TEST(SkinImage, ThumbsFitInsideTheirChannel) {
    // The slider draws its thumb at the top of the channel, so it must not be higher.
    struct Pair { int thumb, active_thumb, channel; };
    for (const Pair& s : {Pair{725, 726, 723}, Pair{763, 762, 760}, Pair{767, 768, 765}}) {
        SCOPED_TRACE("thumb " + std::to_string(s.thumb));
        const QImage channel = kov::LoadSkinImage(s.channel);
        const QImage thumb = kov::LoadSkinImage(s.thumb);
        const QImage active = kov::LoadSkinImage(s.active_thumb);
        ASSERT_FALSE(thumb.isNull());
        ASSERT_FALSE(active.isNull());
        EXPECT_EQ(thumb.size(), active.size());
        EXPECT_GT(thumb.width(), 0);
        EXPECT_LE(thumb.height(), channel.height());
        EXPECT_LT(thumb.width(), channel.width() / 4);
    }
}

TEST(SkinImage, ButtonCornersMatchTheBackgroundAtTheirPlace) {
    // Button pictures are opaque rectangles; a corner that differs from the background behind it
    // shows a picture drawn for another place.
    const QImage background = kov::LoadSkinImage(551);
    ASSERT_FALSE(background.isNull());
    struct Place { int id, x, y; };
    const Place places[] = {{737, 230, 720}, {734, 262, 712}, {717, 312, 720}, {713, 344, 712},
                            {721, 397, 720}, {743, 429, 720}, {690, 474, 712}, {694, 525, 712},
                            {682, 577, 712}, {686, 620, 710}, {747, 795, 60},  {755, 951, 20},
                            {771, 970, 58},  {702, 981, 20}};
    for (const Place& p : places) {
        SCOPED_TRACE("picture " + std::to_string(p.id));
        const QImage button = kov::LoadSkinImage(p.id);
        ASSERT_FALSE(button.isNull());
        const QColor a = button.pixelColor(0, 0);
        const QColor b = background.pixelColor(p.x, p.y);
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 24)
            << "button " << a.name().toStdString() << " background " << b.name().toStdString();
    }
}

TEST(SkinImage, BackgroundIsFlatUnderLabelsThatPaintTheirOwnGrey) {
    // These labels fill their rectangle with a fixed grey; the skin under them must be that
    // grey or the labels stand out as patches.
    const QImage background = kov::LoadSkinImage(551);
    ASSERT_FALSE(background.isNull());
    struct Area { QRect rect; int grey; const char* what; };
    const Area areas[] = {
        {QRect(80, 669, 530, 12), 25, "G-sensor values, speeds and status number"},
        {QRect(24, 699, 645, 10), 43, "band the elapsed time moves along"},
        {QRect(680, 753, 250, 15), 43, "latitude and longitude"},
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.what);
        int off = 0;
        for (int y = a.rect.top(); y <= a.rect.bottom(); ++y) {
            for (int x = a.rect.left(); x <= a.rect.right(); ++x) {
                const QColor c = background.pixelColor(x, y);
                if (std::abs(c.red() - a.grey) > 3 || std::abs(c.green() - a.grey) > 3 ||
                    std::abs(c.blue() - a.grey) > 3)
                    ++off;
            }
        }
        // Thin separators between label groups are allowed; anything larger is a misplaced panel.
        EXPECT_LE(off, a.rect.height() * 12);
    }
}

// The speed marks are drawn by the window, which highlights the chosen speed; the skin itself
// highlights none (a fixed "1x" would stay orange at every speed).
TEST(SkinImage, TheSkinHighlightsNoSpeedMark) {
    const QImage background = kov::LoadSkinImage(551);
    ASSERT_FALSE(background.isNull());
    long count = 0;
    for (int y = 726; y <= 736; ++y)
        for (int x = 49; x < 49 + 157; ++x) {
            const QColor c = background.pixelColor(x, y);
            if (c.red() - c.blue() > 80) ++count;
        }
    EXPECT_EQ(count, 0);
}

TEST(SkinImage, UnknownPictureIsNull) {
    EXPECT_TRUE(kov::LoadSkinImage(550).isNull());
    EXPECT_TRUE(kov::LoadSkinImage(-1).isNull());
    EXPECT_TRUE(kov::LoadSkinPixmap(99999).isNull());
}

TEST(SkinImage, ResourcePathNamesThePictureByNumber) {
    EXPECT_EQ(kov::SkinImagePath(551), QStringLiteral(":/skin/551.jpg"));
    EXPECT_TRUE(QImage(QStringLiteral(":/skin/551.jpg")).size() == QSize(1024, 768));
}

}  // namespace
