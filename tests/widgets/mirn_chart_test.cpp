#include "ui/widgets/mirn_chart.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kov {
namespace {

constexpr uint32_t kGrey = 0xFF191919;  // the back buffer's fill as a pixel
constexpr uint32_t kWhite = 0xFFFFFF;

class ChartTest : public ::testing::Test {
protected:
    void make(int w, int h) {
        chart_.resize(w, h);
        chart_.ResetBackground();
    }
    // Draws with the loader's y scale (-2000 .. 2000) and no marker.
    void draw(const std::vector<double>& v, double x_end, double x_start = 0) {
        chart_.DrawSeries(int(v.size()), v.data(), kWhite, x_start, x_end, -2000, 2000, -1);
    }
    bool lit(int x, int y) const { return chart_.BackBuffer().pixel(x, y) != kGrey; }
    int lit_in_row(int y) const {
        const QImage img = chart_.BackBuffer();
        int n = 0;
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != kGrey;
        return n;
    }

    CMirnChart chart_;
};

TEST_F(ChartTest, ResetGivesAGreyBufferOfTheWindowsSize) {
    EXPECT_TRUE(chart_.BackBuffer().isNull());
    make(620, 112);
    const QImage img = chart_.BackBuffer();
    ASSERT_EQ(img.size(), QSize(620, 112));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, y), kGrey);
    EXPECT_EQ(CMirnChart::PixelFromColour(0x261BFF), 0xFFFF1B26u);  // 0x00BBGGRR
    EXPECT_EQ(CMirnChart::PixelFromColour(0x007E00), 0xFF007E00u);
}

TEST_F(ChartTest, GridLineOfTheLoaderCoversAllColumnsButTheLast) {
    make(620, 112);
    // 620 values of 0 milli-g: one column each, on row 56; the line stops short of its last
    // point as the platform's lines do.
    chart_.DrawSeries(620, std::vector<double>(620, 0.0).data(), 0x323232, 0, 620, -2000, 2000, -1);
    EXPECT_EQ(lit_in_row(56), 619);
    EXPECT_TRUE(lit(0, 56));
    EXPECT_TRUE(lit(618, 56));
    EXPECT_FALSE(lit(619, 56));
    EXPECT_EQ(lit_in_row(55) + lit_in_row(57), 0);
    EXPECT_EQ(chart_.BackBuffer().pixel(10, 56), 0xFF323232u);
}

TEST_F(ChartTest, RowsAreTruncatedTwiceAndClippedOutside) {
    // Top row of a vertical line from each value down to -2000 (row 112): the rows the
    // scaling gives, and nothing above them.
    struct Case { double value; int row; };
    const Case cases[] = {
        {0, 56}, {1000, 28}, {-1000, 84}, {-1999, 111},
        // 2000 - 35.9: the inner truncation makes 35, which lands on row 0, not row 1
        {1964.1, 0},
        {1964.0, 1},
    };
    for (const Case& c : cases) {
        make(4, 112);
        draw({c.value, -2000}, 0.8);  // step 0.4: both points in column 0
        EXPECT_TRUE(lit(0, c.row)) << c.value;
        if (c.row > 0) {
            EXPECT_FALSE(lit(0, c.row - 1)) << c.value;
        }
        EXPECT_TRUE(lit(0, 111)) << c.value;
    }
    make(8, 112);
    draw({2010, 2010}, 8);  // -10 / 4000 * 112 = -0.28, truncated toward zero: row 0
    EXPECT_EQ(lit_in_row(0), 4);
    make(8, 112);
    draw({2040, 2040}, 8);  // row -1: clipped
    draw({-2048, -2048}, 8);  // row 113: clipped
    EXPECT_EQ(lit_in_row(0) + lit_in_row(111), 0);
}

TEST_F(ChartTest, ColumnsRoundHalvesAwayFromZero) {
    make(12, 8);
    // step 2.5: columns 0, 3 (2.5), 5, 8 (7.5); rows 4, 4, 0, 0.
    draw({0, 0, 2000, 2000}, 10);
    EXPECT_TRUE(lit(3, 4));   // the second point, where the rise starts
    EXPECT_FALSE(lit(4, 4));
    EXPECT_TRUE(lit(5, 0));
    EXPECT_TRUE(lit(7, 0));
    EXPECT_FALSE(lit(8, 0));  // the last point is not drawn
    EXPECT_EQ(lit_in_row(4), 4);

    // Several values in one column with fewer columns than values.
    make(4, 8);
    draw({0, 2000, -1999, 0}, 1);  // step 0.25: columns 0, 0 (0.25), 1 (0.5), 1 (0.75)
    EXPECT_TRUE(lit(0, 4));
    EXPECT_TRUE(lit(0, 1));
    EXPECT_FALSE(lit(2, 4));
}

TEST_F(ChartTest, MarkerAndEmptySeries) {
    make(200, 20);
    const double v[] = {0, 0};
    chart_.DrawSeries(0, v, kWhite, 0, 200, -2000, 2000, 100.7);  // no line, but the marker
    for (int y = 0; y < 20; ++y) EXPECT_TRUE(lit(100, y)) << y;
    EXPECT_FALSE(lit(101, 10));
    EXPECT_EQ(lit_in_row(10), 1);
    for (double marker : {-1.0, 0.0}) {
        make(200, 20);
        chart_.DrawSeries(0, v, kWhite, 0, 200, -2000, 2000, marker);
        EXPECT_EQ(lit_in_row(0), 0) << marker;
    }
}

TEST_F(ChartTest, PaintShowsTheBufferAndTheCursor) {
    make(620, 112);
    chart_.DrawSeries(620, std::vector<double>(620, 1000.0).data(), kWhite, 0, 620, -2000, 2000, -1);
    chart_.SetRange(0, 620);
    chart_.SetCursorColour(0x464646);
    chart_.SetCursorPosition(310);
    QImage shot = chart_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(620, 112));
    for (int y = 0; y < 112; ++y) ASSERT_EQ(shot.pixel(310, y), 0xFF464646u) << y;
    EXPECT_EQ(shot.pixel(309, 5), kGrey);
    EXPECT_EQ(shot.pixel(100, 28), 0xFFFFFFFFu);
    // The cursor is painted over the window, not into the buffer.
    EXPECT_EQ(chart_.BackBuffer().pixel(310, 5), kGrey);

    // At the end of the scale it lies one column right of the window.
    chart_.SetCursorPosition(620);
    shot = chart_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 620; ++x) ASSERT_NE(shot.pixel(x, 5), 0xFF464646u) << x;

    // No scale yet: no cursor, no failure.
    chart_.SetRange(0, 0);
    shot = chart_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(0, 5), kGrey);
}

TEST_F(ChartTest, TheLoadersThreadDrawsWhileTheWindowPaints) {
    chart_.resize(620, 112);
    chart_.show();
    QCoreApplication::processEvents();
    std::thread loader([this] {
        for (int round = 0; round < 20; ++round) {
            chart_.ResetBackground();
            for (double g : {-1500.0, -1000.0, -500.0, 0.0, 500.0, 1000.0, 1500.0})
                chart_.DrawSeries(620, std::vector<double>(620, g).data(), 0x323232, 0, 620,
                                  -2000, 2000, -1);
            chart_.DrawSeries(620, std::vector<double>(620, 2000.0).data(), kWhite, 0, 620,
                              -2000, 2000, -1);
        }
    });
    for (int i = 0; i < 20; ++i) {
        (void)chart_.grab();
        QCoreApplication::processEvents();
    }
    loader.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(lit_in_row(0), 619);
    EXPECT_EQ(lit_in_row(14), 619);  // +1500
    EXPECT_EQ(lit_in_row(98), 619);  // -1500
    const QImage shot = chart_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(300, 0), 0xFFFFFFFFu);
    chart_.hide();
}

}  // namespace
}  // namespace kov
