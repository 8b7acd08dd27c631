// The overlay burnt into a clip's pictures is the video window's: the same texts on the same
// pixels, and nothing changed outside them.
#include <QLocale>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "features/export/overlay_burner.h"
#include "platform/qt/locale_format.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// The test burns the overlay into a flat grey picture with COverlayBurner, lets CVideoWnd draw the
// same frame data over an identical picture, and compares the two pixel by pixel. Both start from
// luma 60 and neutral chroma, so a departure from that marks overlay. The burner works in place on
// YUV planes while the window yields three bytes a pixel, so the comparison uses thresholds, not
// equality.
struct Picture {
    int w = 640, h = 480;
    std::vector<uint8_t> y, u, v;
    Picture() : y(size_t(640 * 480), 60), u(size_t(320 * 240), 128), v(size_t(320 * 240), 128) {}
};

FrameInfo frame_data() {
    FrameInfo f;
    f.date_time = CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0};
    f.gsensor_x = 0xFF;
    f.gsensor_y = 0x80;
    f.gsensor_z = 0x3F;
    f.speed = 30.7;
    return f;
}

TEST(OverlayBurner, DrawsTheWindowsOverlayOnTheSamePixelsAndNothingElse) {
    // Fixed before either side draws, so that the texts do not depend on the machine's locale.
    set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
    Picture pic;
    const std::vector<uint8_t> before_y = pic.y;
    COverlayBurner burner;
    uint8_t* planes[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int strides[3] = {640, 320, 320};
    burner.Burn(planes, strides, 640, 480, frame_data());

    // The window with the same picture and data.
    CVideoWnd wnd(QStringLiteral("Video Window"));
    wnd.resize(640, 480);
    ASSERT_TRUE(wnd.Open(0, nullptr));
    Picture plain;
    const uint8_t* in[3] = {plain.y.data(), plain.u.data(), plain.v.data()};
    FrameInfo f = frame_data();
    f.planes = in;
    f.width = 640;
    f.height = 480;
    f.luma_stride = 640;
    f.chroma_stride = 320;
    {
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        CVideoWnd::RenderFrame(&wnd, &f, 0);
    }
    std::vector<uint8_t> composed(640 * 480 * 3);
    ASSERT_TRUE(wnd.ComposeFrame(composed.data()));
    const uint8_t* grey = composed.data();  // bottom-up: the last row of the picture is first
    auto window_pixel = [&](int x, int y) {
        // Row 0 of the picture is stored last, so y = 0 reads stored row 479.
        const uint8_t* p = composed.data() + (size_t(479 - y) * 640 + size_t(x)) * 3;
        return int(p[0]) + p[1] + p[2];
    };
    const int background = int(grey[0]) + grey[1] + grey[2];

    int changed = 0, agree = 0, white = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool burnt = pic.y[size_t(y) * 640 + x] != before_y[size_t(y) * 640 + x];
            // The sums run from 0 to 765, so 24 means about 8 levels a channel.
            const bool drawn = std::abs(window_pixel(x, y) - background) > 24;
            if (y >= 48) {
                ASSERT_FALSE(burnt) << x << "," << y;
            }
            changed += burnt;
            if (drawn) agree += burnt;
            // 3 * 220 = 660 of 765 picks the window's nearly white pixels.
            if (drawn && window_pixel(x, y) > 3 * 220) white += pic.y[size_t(y) * 640 + x] > 200;
            if (!drawn) {
                EXPECT_LE(std::abs(pic.y[size_t(y) * 640 + x] - 60), 40) << x << "," << y;
            }
        }
    // Without this minimum, a burner that drew nothing would pass the next check with 0 >= 0.
    EXPECT_GT(changed, 1000);
    EXPECT_GE(agree, changed * 9 / 10);
    EXPECT_GT(white, 300);
    clear_system_locale_override();
}

}  // namespace
}  // namespace kov

namespace kov {
namespace {

// The texts' extent on a picture: the right-most and bottom-most column and row they touch.
QRect drawn_extent(const QImage& strip) {
    QRect r;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (qAlpha(strip.pixel(x, y)) > 0) r |= QRect(x, y, 1, 1);
    return r;
}

TEST(OverlayBurner, AStillsTextsSpanItsWidthAtEitherPictureSize) {
    set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
    QRect at640;
    for (const int w : {640, 1280}) {
        const int h = w * 3 / 4;
        std::vector<uint8_t> y(size_t(w * h), 60), u(size_t(w * h / 4), 128), v(u);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {w, w / 2, w / 2};
        COverlayBurner fitted(true);
        fitted.Burn(planes, strides, w, h, frame_data());
        const QRect r = drawn_extent(fitted.Strip());
        ASSERT_FALSE(r.isEmpty()) << w;
        if (w == 640) {
            at640 = r;
            COverlayBurner window;  // at 640 pixels it is the window's overlay
            window.Burn(planes, strides, w, h, frame_data());
            EXPECT_EQ(drawn_extent(window.Strip()), r);
            continue;
        }
        // Twice the picture, twice the texts: the same share of the picture on paper.
        EXPECT_NEAR(r.right(), 2 * at640.right(), 4) << w;
        EXPECT_NEAR(r.bottom(), 2 * at640.bottom(), 4) << w;
        EXPECT_GT(r.right(), w * 3 / 4);
    }
}

}  // namespace
}  // namespace kov
