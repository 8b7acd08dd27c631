// What the video window reports for the numbers a frame carries.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/qt/posted_message.h"
#include "tests/support/test_picture.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

// Renders frames through a real video window and checks the numbers it posts to its receiver. The
// recorder is that receiver: it stores each posted message, and the test delivers the queue by
// hand, so no event loop has to run. Each case fills the GPS fields of one frame, renders it,
// drains the queue and compares what arrived.
class Recorder : public QObject {
public:
    std::vector<std::pair<unsigned, std::pair<qintptr, qintptr>>> got;
    bool event(QEvent* e) override {
        if (const auto* m = asPostedMessage(e)) {
            got.push_back({m->msg(), {static_cast<qintptr>(m->wParam()), m->lParam()}});
            return true;
        }
        return QObject::event(e);
    }
};

// A damaged GPS sentence can carry any number the float reader accepts ("inf", "nan", "1e30");
// the reports of such a frame must still be well-defined numbers: saturated, NaN as 0.
TEST(VideoWndReports, OutOfRangeGpsNumbersAreReportedSaturated) {
    CVideoWnd wnd{QStringLiteral("Video Window")};
    wnd.resize(64, 48);
    Recorder recorder;
    ASSERT_TRUE(wnd.Open(0, &recorder));
    const test::Yuv420Picture picture(16, 16, 100);
    struct Case {
        double speed, latitude, longitude;
        int64_t speed_out;  // millionths of a knot; an impossible speed is none
        int32_t latitude_out, longitude_out;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    // Positions are reported in ten-thousandths: 37.5 gives 375000, while 3e5 would give 3e9, past
    // the 32-bit maximum, and is held there. Speed 1e30 saturates too, but infinite, NaN and
    // negative speeds become 0.
    for (const Case& c : {Case{1e30, nan, -1e30, kMax64, 0, kMin},
                          Case{inf, -inf, inf, 0, kMin, kMax},
                          Case{nan, 3e5, -3e5, 0, kMax, kMin},
                          Case{-4.0, 0, 0, 0, 0, 0},
                          Case{30.7, 37.5, -122.25, 30700000, 375000, -1222500}}) {
        FrameInfo f = picture.frame();
        f.speed = c.speed;
        f.latitude = c.latitude;
        f.longitude = c.longitude;
        {
            // The window's lock is held around the render call and released before the messages
            // are delivered.
            std::lock_guard<std::mutex> g(wnd.WindowLock());
            CVideoWnd::RenderFrame(&wnd, &f, 0);
        }
        recorder.got.clear();
        QCoreApplication::sendPostedEvents(&recorder);
        // No case expects -1, so a message that never arrives fails the comparison.
        int64_t speed = -1;
        int32_t lat = -1, lon = -1;
        for (const auto& [msg, params] : recorder.got) {
            if (msg == WM_VIDEO_SPEED) {
                EXPECT_EQ(params.first, 1000000);
                speed = static_cast<int64_t>(params.second);
            }
            if (msg == WM_VIDEO_POSITION) {
                // Latitude travels in the first parameter and longitude in the second; narrowing
                // to 32 bits brings back the sign.
                lat = static_cast<int32_t>(params.first);
                lon = static_cast<int32_t>(params.second);
            }
        }
        EXPECT_EQ(speed, c.speed_out) << c.speed;
        EXPECT_EQ(lat, c.latitude_out) << c.latitude;
        EXPECT_EQ(lon, c.longitude_out) << c.longitude;
    }
}

}  // namespace
}  // namespace kov
