/*
 * Fetches the G-sensor samples of the open record, converts them to milli-g and draws them into
 * the chart, reporting through `post` as it goes. Without a chart or without x values the series
 * stay empty and `loaded` stays false, yet WM_PROGRESS_DONE is posted on that path too, so whoever
 * waits for it is released.
 */
#include "app/main_view/gsensor_loader.h"

#include <thread>

#include "engine/client_site.h"
#include "features/output/progress_dlg.h"
#include "ui/widgets/mirn_chart.h"

namespace kov {
namespace {

// The chart's scale: x across its 620 pixels, y from -2000 to 2000 milli-g, no marker.
constexpr double kXStart = 0, kXEnd = 620, kYMin = -2000, kYMax = 2000, kNoMarker = -1;
constexpr uint32_t kGridColour = 0x323232;
constexpr uint32_t kXColour = 0xFFFFFF;
constexpr uint32_t kYColour = 0x261BFF;
constexpr uint32_t kZColour = 0x007E00;

}  // namespace

// Just the low byte counts: 0x01 gives 16, while 0xFF is -1 and gives -16. Results run from -2048
// to 2032.
double GSensorMilliG(int32_t raw) { return static_cast<int8_t>(raw & 0xFF) * 16.0; }

GSensorLoadResult LoadGSensorValues(CClientSite& player, CMirnChart* chart, int32_t has_gps,
                                    const ProgressPost& post) {
    GSensorLoadResult result;
    result.has_gps = has_gps;
    post(WM_PROGRESS_LOAD, 0, 100);
    std::this_thread::yield();

    std::vector<int32_t> x, y, z;
    player.get_g_sensor(&x, &y, &z, &result.has_gps);
    if (chart && !x.empty()) {
        // The x series sets the length. A shorter y or z is filled up with 0, and a longer one is
        // cut.
        const size_t n = x.size();
        chart->ResetBackground();
        result.x.resize(n);
        result.y.resize(n);
        result.z.resize(n);
        for (size_t i = 0; i < n; ++i) {
            result.x[i] = GSensorMilliG(x[i]);
            result.y[i] = i < y.size() ? GSensorMilliG(y[i]) : 0;
            result.z[i] = i < z.size() ? GSensorMilliG(z[i]) : 0;
            post(WM_PROGRESS_LOAD, i, static_cast<qintptr>(n));
        }
        const int count = static_cast<int>(n);
        // Seven level lines from -1500 to 1500, each passed as a constant series and drawn before
        // the curves so that these lie on top.
        for (int g = -1500; g <= 1500; g += 500) {
            const std::vector<double> line(n, g);
            chart->DrawSeries(count, line.data(), kGridColour, kXStart, kXEnd, kYMin, kYMax,
                              kNoMarker);
        }
        chart->DrawSeries(count, result.x.data(), kXColour, kXStart, kXEnd, kYMin, kYMax, kNoMarker);
        chart->DrawSeries(count, result.y.data(), kYColour, kXStart, kXEnd, kYMin, kYMax, kNoMarker);
        chart->DrawSeries(count, result.z.data(), kZColour, kXStart, kXEnd, kYMin, kYMax, kNoMarker);
        result.loaded = true;
    }
    std::this_thread::yield();
    post(WM_PROGRESS_DONE, 0, 0);
    return result;
}

}  // namespace kov
