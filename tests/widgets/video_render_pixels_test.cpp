// The video window's fast drawing (one pass of turning, widening and stretching, the overlay
// from cached texts) against the plain way: convert, Qt's smooth stretch, texts drawn in place.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/color_converter.h"
#include "tests/support/test_picture.h"
#include "platform/qt/locale_format.h"
#include "ui/widgets/video_overlay.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

struct Pattern : test::Yuv420Picture {
    Pattern(int w_, int h_) : Yuv420Picture(w_, h_) {
        // Smooth ramps with some sharp bars: both kinds of content a stretch meets.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[size_t(r) * w + c] = uint8_t((c * 219 / w + 16) ^ ((r / 37) % 2 ? 0x20 : 0));
        for (int r = 0; r < h / 2; ++r)
            for (int c = 0; c < w / 2; ++c) {
                u[size_t(r) * (w / 2) + c] = uint8_t(16 + r * 224 / (h / 2));
                v[size_t(r) * (w / 2) + c] = uint8_t(240 - c * 224 / (w / 2));
            }
    }
    FrameInfo info() const {
        FrameInfo f = frame();
        f.gsensor_x = 12;
        f.gsensor_y = 250;
        f.gsensor_z = 128;
        f.speed = 42.5;
        return f;
    }
};

QImage reference(const Pattern& pic, int W, int H) {
    CColorConverter conv;
    conv.init(pic.w, pic.h);
    const uint8_t* bgr = conv.convert(pic.w, pic.w / 2, pic.planes, pic.w, pic.h);
    const QImage wrapped(bgr, pic.w, pic.h, pic.w * 3, QImage::Format_BGR888);
    const QImage picture = wrapped.convertToFormat(QImage::Format_RGB32).mirrored(false, true);
    QImage canvas(W, H, QImage::Format_RGB32);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, W, H), picture);
    QString date, time;
    const FrameInfo f = pic.info();
    FormatOverlayTexts(f, &date, &time);
    DrawOverlayTexts(p, OverlayFont(), f, date, time, nullptr);
    return canvas;
}

TEST(VideoRenderPixels, FastDrawingMatchesThePlainWay) {
    set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case { int w, h, W, H; };
    const Case cases[] = {{640, 480, 640, 480}, {1280, 1024, 640, 480}, {640, 480, 320, 240},
                          {320, 240, 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " in " << c.W << "x" << c.H);
        const Pattern pic(c.w, c.h);
        CVideoWnd wnd(QStringLiteral("Video Window"));
        wnd.resize(c.W, c.H);
        ASSERT_TRUE(wnd.Open(0, nullptr));
        const FrameInfo f = pic.info();
        {
            std::lock_guard<std::mutex> g(wnd.WindowLock());
            CVideoWnd::RenderFrame(&wnd, &f, 0);
        }
        const QImage got = wnd.DisplayedImage();
        const QImage want = reference(pic, c.W, c.H);
        ASSERT_EQ(got.size(), want.size());
        long total = 0;
        int worst = 0;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                total += d;
                worst = std::max(worst, d);
            }
        // Rounding apart, the same pixels: the overlay's texts included.
        EXPECT_LE(worst, 3);
        EXPECT_LT(double(total) / (c.W * c.H), 1.0);
    }
    clear_system_locale_override();
}

// A long run brings a new time text every second: the cache keeps to its budget and a text
// drawn after it started again is the one a fresh cache draws.
TEST(OverlayTextCache, KeepsToItsBudgetThroughALongRun) {
    const QFont font = OverlayFont();
    OverlayTextCache cache, fresh;
    QImage canvas(640, 480, QImage::Format_RGB32), want(640, 480, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    want.fill(Qt::black);
    QPainter p(&canvas);
    qsizetype most = 0;
    for (int second = 0; second < 3600; ++second) {
        cache.Draw(p, font, 5, 22, QTime(8, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")));
        most = std::max(most, cache.Bytes());
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, OverlayTextCache::kMaxBytes);
    canvas.fill(Qt::black);
    cache.Draw(p, font, 5, 22, QStringLiteral("09:00:00"));
    p.end();
    QPainter q(&want);
    fresh.Draw(q, font, 5, 22, QStringLiteral("09:00:00"));
    q.end();
    EXPECT_EQ(canvas, want);
}

}  // namespace
}  // namespace kov
