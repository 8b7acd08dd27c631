/*
 * Checks a progress bar through the numbers it reports, the segment rectangle derived from them
 * and the pixels it paints. SetUp gives the bar a known size, style and range; a test then moves
 * the position and reads back tail, rectangle, text or image. With the snake style the filled
 * segment runs from tail to position, the tail trailing by 40 and stopping at the lower bound. The
 * pixel tests take their sample points from SegmentRect, so they rely on the geometry that
 * SnakePositions pins down.
 */
#include "ui/controls/progress_ctrl_x.h"

#include <gtest/gtest.h>

#include "control_test_util.h"

namespace kov {
namespace {

// Set up as the progress dialog does: 258 x 17 with a static edge, margins 4, percent text,
// rubber bar and snake, range 0 to 100, step 1.
struct ProgressFixture : ::testing::Test {
    CProgressCtrlX bar{nullptr, 849};
    void SetUp() override {
        bar.resize(258, 17);
        bar.SetGradientColors(QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0x80));
        bar.SetBkColor(QColor(0xC0, 0xC0, 0xC0));
        bar.SetBarMargins(4, 4, 4, 4);
        // The first argument holds the bits to clear, the second those to set, so the old text
        // mode goes before percent is chosen.
        bar.ModifyBarStyle(PBS_SHOW_TEXTONLY, PBS_SHOW_PERCENT | PBS_RUBBER_BAR | PBS_SNAKE);
        bar.SetTextFormat("%d%%");
        bar.SetStaticEdge(true);
        bar.SetRange(0, 100);
        bar.SetPos(0);
        bar.SetStep(1);
    }
};

TEST_F(ProgressFixture, SnakePositions) {
    const QRect area = bar.BarArea();
    EXPECT_EQ(area, QRect(5, 5, 248, 7)) << "one pixel of edge, four of margin";

    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(bar.GetTail(), 0);
    EXPECT_TRUE(bar.SegmentRect().isEmpty());
    EXPECT_EQ(bar.BarText(), "0%");

    bar.SetPos(100);
    EXPECT_EQ(bar.GetTail(), 60);
    // 0.6 * 248 is 148.8, cut to 148: the segment starts at x 153 and is 100 wide, ending where
    // the bar area ends.
    const int start = static_cast<int>(60.0f / 100.0f * 248.0f);
    EXPECT_EQ(bar.SegmentRect(), QRect(area.left() + start, area.top(), 248 - start, 7));
    EXPECT_EQ(bar.BarText(), "100%");

    bar.SetPos(30);
    EXPECT_EQ(bar.GetTail(), 0) << "the tail does not go below lower";
    EXPECT_EQ(bar.SegmentRect().width(), static_cast<int>(0.3f * 248.0f));

    bar.SetPos(250);
    EXPECT_EQ(bar.GetPos(), 100) << "above upper stores upper";
    EXPECT_TRUE(bar.GetBarStyle() & PBS_REVERSE) << "past upper + tail size the snake turns";
}

TEST_F(ProgressFixture, StepsAndRangeClamp) {
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 1);
    bar.OffsetPos(41);
    EXPECT_EQ(bar.GetPos(), 42);
    EXPECT_EQ(bar.GetTail(), 2);
    // The stored 42 lies above the new upper bound, so changing the range alone has to move the
    // position.
    bar.SetRange(0, 20);
    EXPECT_EQ(bar.GetPos(), 20);

    CProgressCtrlX plain;
    plain.SetRange(0, 100);
    plain.SetPos(130);
    EXPECT_EQ(plain.GetPos(), 100);
    plain.SetPos(-5);
    EXPECT_EQ(plain.GetPos(), 0);
}

TEST_F(ProgressFixture, TextFormatTakesOnlyTheNumber) {
    bar.SetPos(42);
    bar.SetTextFormat("Loading %d%%...");
    EXPECT_EQ(bar.BarText(), "Loading 42%...");
    // Conversions other than %d and %% stay as plain text, so a format cannot ask for arguments
    // that nobody passed.
    bar.SetTextFormat("%s %n %d");
    EXPECT_EQ(bar.BarText(), "%s %n 42");
    bar.ModifyBarStyle(PBS_SHOW_TEXTONLY, PBS_SHOW_POSITION);
    bar.SetTextFormat("");
    EXPECT_EQ(bar.BarText(), "42");
    bar.ModifyBarStyle(0, PBS_SHOW_TEXTONLY);
    EXPECT_EQ(bar.BarText(), "") << "both text bits mean no text";
}

TEST_F(ProgressFixture, PaintsTheGradientOverTheSegmentOnly) {
    bar.ModifyBarStyle(PBS_SHOW_TEXTONLY, 0);  // no text in the way
    bar.SetBkColor(Qt::white);
    bar.SetPos(100);
    const QImage shot = bar.grab().toImage();
    const QRect seg = bar.SegmentRect();
    const int y = seg.center().y();
    EXPECT_EQ(QColor(shot.pixel(seg.left() - 2, y)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(bar.BarArea().left(), y)), QColor(Qt::white));
    const QColor first(shot.pixel(seg.left(), y)), last(shot.pixel(seg.right(), y));
    // Rubber bar: the whole gradient runs over the segment, light to dark.
    EXPECT_NEAR(first.red(), 0xC0, 3);
    EXPECT_NEAR(last.red(), 0x80, 3);
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::white)) << "margin";
}

TEST_F(ProgressFixture, TextIsDrawnInBothColoursSplitAtTheSegment) {
    bar.SetBkColor(Qt::white);
    bar.SetGradientColors(Qt::black, Qt::black);
    bar.SetTextColor(Qt::white, Qt::black);  // on bar, on background
    bar.resize(258, 40);
    bar.SetPos(50);  // segment 10..50: the centred text straddles its right end
    const QImage shot = bar.grab().toImage();
    const QRect seg = bar.SegmentRect();
    int white_on_bar = 0, black_off_bar = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The bar is plain black, so a light pixel inside the segment has to be text in the
            // on-bar colour.
            if (seg.contains(x, y) && c.lightness() > 200) ++white_on_bar;
            if (!seg.contains(x, y) && x > seg.right() && c.lightness() < 50) ++black_off_bar;
        }
    }
    EXPECT_GT(white_on_bar, 0);
    EXPECT_GT(black_off_bar, 0);
}

}  // namespace
}  // namespace kov
