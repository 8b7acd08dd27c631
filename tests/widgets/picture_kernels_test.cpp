// Every processor-specific kernel that turns, widens and stretches the converted picture gives
// exactly what the plain one gives: the row and column tails, odd sizes, halving, shrinking
// past the one-read reach, and enlarging.
#include <gtest/gtest.h>

#include <QImage>

#include <random>
#include <vector>

#include "ui/widgets/picture_rows.h"

namespace kov {
namespace {

std::vector<uint8_t> NoisePicture(int w, int h) {
    std::vector<uint8_t> bgr(size_t(w) * size_t(h) * 3);
    std::mt19937 rng(uint32_t(w * 7919 + h));
    for (uint8_t& b : bgr) b = uint8_t(rng());
    // Both ends of the range, where a signed step or a saturating pack would show.
    for (size_t i = 0; i < bgr.size(); i += 7) bgr[i] = (i / 7) % 2 ? 255 : 0;
    return bgr;
}

int FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -2;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return y * a.width() + x;
    return -1;
}

TEST(PictureKernels, EveryKernelMatchesThePlainOne) {
    struct Size { int w, h, dw, dh; };
    const Size sizes[] = {
        {640, 480, 320, 240},    // the preview: every row halfway
        {1280, 1024, 640, 480},  // a large picture in the window
        {1920, 1080, 400, 300},  // shrinking past one read per column pair
        {1480, 200, 400, 100},   // neighbours 3 and 4 pixels apart: just past it
        {320, 240, 640, 480},    // enlarging
        {641, 479, 333, 211},    // odd everywhere: every kernel's tail
        {37, 5, 61, 3},
        {1, 1, 9, 7},
        {9, 7, 1, 1},
    };
    std::vector<RowsPath> paths;
    for (RowsPath p : {RowsPath::kSsse3, RowsPath::kAvx2, RowsPath::kBest})
        if (RowsPathAvailable(p)) paths.push_back(p);
    ASSERT_FALSE(paths.empty());
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h << " to " << s.dw << "x" << s.dh);
        const std::vector<uint8_t> bgr = NoisePicture(s.w, s.h);
        QImage plain_widened, plain_stretched;
        BottomUpBgrToRgb32(bgr.data(), s.w, s.h, &plain_widened, RowsPath::kPlain);
        PictureStretch plain;
        plain.Run(bgr.data(), s.w, s.h, s.dw, s.dh, &plain_stretched, RowsPath::kPlain);
        // The plain kernels themselves: turned rows, opaque pixels.
        ASSERT_EQ(plain_widened.pixel(0, 0) & 0xFFFFFFu,
                  uint32_t(bgr[size_t(s.h - 1) * s.w * 3 + 2]) << 16 |
                      uint32_t(bgr[size_t(s.h - 1) * s.w * 3 + 1]) << 8 | bgr[size_t(s.h - 1) * s.w * 3]);
        EXPECT_EQ(qAlpha(plain_stretched.pixel(s.dw - 1, s.dh - 1)), 255);
        for (RowsPath p : paths) {
            SCOPED_TRACE(::testing::Message() << "path " << int(p));
            QImage widened, stretched;
            BottomUpBgrToRgb32(bgr.data(), s.w, s.h, &widened, p);
            EXPECT_EQ(FirstDifference(widened, plain_widened), -1);
            PictureStretch fast;
            // Twice through one stretch: the kept plan and row buffer give the same again.
            for (int round = 0; round < 2; ++round) {
                fast.Run(bgr.data(), s.w, s.h, s.dw, s.dh, &stretched, p);
                EXPECT_EQ(FirstDifference(stretched, plain_stretched), -1);
            }
        }
    }
}

TEST(PictureKernels, OneStretchFollowsASizeChange) {
    const std::vector<uint8_t> big = NoisePicture(1280, 1024), small = NoisePicture(640, 480);
    PictureStretch kept;
    QImage got, want;
    kept.Run(big.data(), 1280, 1024, 640, 480, &got);
    kept.Run(small.data(), 640, 480, 320, 240, &got);
    PictureStretch fresh;
    fresh.Run(small.data(), 640, 480, 320, 240, &want);
    EXPECT_EQ(FirstDifference(got, want), -1);
}

}  // namespace
}  // namespace kov
