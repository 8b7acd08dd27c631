#include "ui/widgets/video_wnd.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/locale_format.h"
#include "platform/qt/posted_message.h"
#include "tests/support/test_picture.h"

namespace kov {
namespace {

struct Posted {
    unsigned msg;
    qintptr w, l;
};

class FrameRecorder : public QObject {
public:
    std::vector<Posted> got;
    bool event(QEvent* e) override {
        if (const auto* m = asPostedMessage(e)) {
            got.push_back({m->msg(), static_cast<qintptr>(m->wParam()), m->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// A flat grey 4:2:0 picture.
using Picture = test::Yuv420Picture;

class VideoWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
        wnd.resize(640, 480);
        ASSERT_TRUE(wnd.Open(0, &recorder));
    }
    void TearDown() override { clear_system_locale_override(); }
    void render(const FrameInfo& f, int from_preview = 0) {
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        CVideoWnd::RenderFrame(&wnd, &f, from_preview);
    }
    std::vector<Posted> drain() {
        recorder.got.clear();
        QCoreApplication::sendPostedEvents(&recorder);
        return recorder.got;
    }
    FrameRecorder recorder;
    CVideoWnd wnd{QStringLiteral("Video Window")};
};

TEST_F(VideoWndTest, PostsSizeOnNewSizeThenTheFourFrameMessagesInOrder) {
    Picture pic(320, 240);
    FrameInfo f = pic.frame();
    f.speed = 30.7;
    f.status = 7;
    f.latitude = -9;
    f.longitude = 127.12345;
    // 320 x 240 is the size before any frame, so the first frame posts no WM_VIDEO_SIZE...
    render(f);
    auto got = drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].msg, WM_VIDEO_SPEED);
    // The sentence's figure in millionths of a knot, not whole knots.
    EXPECT_EQ(got[0].w, 1000000);
    EXPECT_EQ(got[0].l, 30700000);
    EXPECT_EQ(got[1].msg, WM_VIDEO_STATUS);
    EXPECT_EQ(got[1].l, 7);
    EXPECT_EQ(got[2].msg, WM_VIDEO_POSITION);
    EXPECT_EQ(static_cast<int32_t>(got[2].w), -90000);
    EXPECT_EQ(static_cast<int32_t>(got[2].l), 1271234);
    EXPECT_EQ(got[3].msg, WM_VIDEO_FRAME);

    // ...a frame of a new size posts it first, and the next frame of that size does not.
    Picture big(640, 480);
    render(big.frame());
    got = drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].msg, WM_VIDEO_SIZE);
    EXPECT_EQ(got[0].w, 0);
    render(big.frame());
    EXPECT_EQ(drain().size(), 4u);
    EXPECT_EQ(wnd.PictureWidth(), 640);
    EXPECT_EQ(wnd.PictureHeight(), 480);
}

TEST_F(VideoWndTest, FieldPictureConvertsEveryOtherLineAtHalfHeight) {
    Picture pic(640, 480);
    FrameInfo f = pic.frame();
    f.field_picture = 1;
    render(f);
    EXPECT_EQ(wnd.PictureHeight(), 240);
    std::vector<uint8_t> out(640 * 240 * 3);
    EXPECT_TRUE(wnd.ComposeFrame(out.data()));
}

TEST_F(VideoWndTest, PanKeepsTheZoomCentreAndFallsBackToZeroNotTheEdge) {
    Picture pic(640, 480);
    render(pic.frame());
    EXPECT_EQ(wnd.PanX(), 0);

    wnd.SetZoom(50, 320, 240);  // middle of the client area stays in place
    render(pic.frame());
    EXPECT_DOUBLE_EQ(wnd.PanX(), 320.0 * 690 / 640 - 320);
    EXPECT_DOUBLE_EQ(wnd.PanY(), 240.0 * 530 / 480 - 240);

    // Zooming out around the left edge would leave the visible part past the enlarged picture:
    // the offset falls back to 0.
    wnd.SetZoom(10, 0, 0);
    render(pic.frame());
    EXPECT_EQ(wnd.PanX(), 0);
    EXPECT_EQ(wnd.PanY(), 0);

    wnd.SetZoom(-50, 0, 0);  // negative is taken as 0: the picture fills the client area
    render(pic.frame());
    EXPECT_EQ(wnd.ZoomAmount(), 0);
    EXPECT_EQ(wnd.PanX(), 0);
    EXPECT_EQ(wnd.DisplayedImage().size(), QSize(640, 480));
}

TEST_F(VideoWndTest, OverlayTimeCarriesTheOffsetAndExtraHour) {
    Picture pic(320, 240);
    FrameInfo f = pic.frame();
    f.date_time = CalendarTime{2012, 12, 0, 31, 23, 50, 9, 0};
    f.time_offset = 15;
    render(f);
    EXPECT_EQ(wnd.DateText(), QStringLiteral("1/1/2013 Tue"));
    EXPECT_EQ(wnd.TimeText(), QStringLiteral("12:05:09 AM"));

    f.time_offset = -30;
    f.extra_hour = 1;  // -30 + 60 minutes
    render(f);
    EXPECT_EQ(wnd.DateText(), QStringLiteral("1/1/2013 Tue"));
    EXPECT_EQ(wnd.TimeText(), QStringLiteral("12:20:09 AM"));

    // The frame time itself is kept without the offset.
    CalendarTime t;
    wnd.GetFrameTime(&t);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 50);
}

TEST(VideoOverlay, GValuesSpeedTextAndRightAlignment) {
    struct G {
        int raw;
        double milli_g;
        int offset;
    } gs[] = {{127, 2032.0, 4}, {128, -2048.0, 0}, {255, -16.0, 14}, {0, 0.0, 25},
              {7, 112.0, 11}, {250, -96.0, 14}, {1, 16.0, 18}, {200, -896.0, 7}};
    for (const auto& g : gs) {
        EXPECT_EQ(OverlayGValue(g.raw), g.milli_g) << g.raw;
        EXPECT_EQ(GValueAlignOffset(g.milli_g), g.offset) << g.milli_g;
    }
    EXPECT_EQ(OverlayGValueText(255), QStringLiteral("-16.0 "));
    EXPECT_EQ(OverlaySpeedText(1.0), QString());
    EXPECT_EQ(OverlaySpeedText(30.7), QStringLiteral("56.9km/h 35.3m/h"));
    EXPECT_EQ(OverlaySpeedText(1.5), QStringLiteral("2.8km/h 1.7m/h"));
}

TEST_F(VideoWndTest, ClearBringsBackTheIdlePictureAndPreviewFramesRefuseTheTime) {
    Picture pic(320, 240, 235);
    render(pic.frame(), 1);
    EXPECT_TRUE(wnd.HasPicture());
    CalendarTime t{1, 1, 1, 1, 1, 1, 1, 1};
    wnd.GetFrameTime(&t);
    EXPECT_EQ(t, CalendarTime{});

    wnd.Clear();
    EXPECT_FALSE(wnd.HasPicture());
    std::vector<uint8_t> out(320 * 240 * 3, 0xAA);
    EXPECT_FALSE(wnd.ComposeFrame(out.data()));
    EXPECT_EQ(out[0], 0xAA);
    const QImage shown = wnd.DisplayedImage();
    ASSERT_EQ(shown.size(), QSize(640, 480));
    // The idle picture is dark; the light grey frame is gone.
    EXPECT_LT(qGray(shown.pixel(320, 240)), 100);
}

TEST_F(VideoWndTest, ComposeFrameIsBottomUpWithTheOverlayOnThePicturesOwnPixels) {
    Picture pic(640, 480, 16);  // black on the vector path, near-black on the table path
    render(pic.frame());
    std::vector<uint8_t> out(640 * 480 * 3);
    ASSERT_TRUE(wnd.ComposeFrame(out.data()));
    // Bottom-up: the overlay's white text lies in the top rows, i.e. at the end of the array.
    auto row_has_white = [&](int bottom_up_row) {
        const uint8_t* r = out.data() + static_cast<size_t>(bottom_up_row) * 640 * 3;
        for (int x = 0; x < 300; ++x)
            if (r[3 * x] > 200 && r[3 * x + 1] > 200 && r[3 * x + 2] > 200) return true;
        return false;
    };
    bool top_text = false;
    for (int y = 6; y < 30; ++y) top_text |= row_has_white(479 - y);
    EXPECT_TRUE(top_text);
    for (int y = 100; y < 480; y += 37) EXPECT_FALSE(row_has_white(479 - y)) << y;
}

TEST_F(VideoWndTest, FramesAreDroppedAfterClose) {
    wnd.Close();
    Picture pic(640, 480);
    render(pic.frame());
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(wnd.HasPicture());
}

}  // namespace
}  // namespace kov
