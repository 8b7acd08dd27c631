// The G-sensor loader: the three G-sensor series of the record the player has open, converted
// to milli-g, drawn into the chart, with the GPS flag. It runs on the progress dialog's worker
// thread; the view takes the result once the dialog has closed.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace kov {

class CClientSite;
class CMirnChart;

// A raw G-sensor byte (0..255) as milli-g: the byte read as a signed number, times 16.
double GSensorMilliG(int32_t raw);

struct GSensorLoadResult {
    std::vector<double> x, y, z;
    int32_t has_gps = 0;   // the view's flag, set when any info chunk carries GPS text
    bool loaded = false;  // false: no chart or no values; the view keeps what it had
};

// Reports as the progress dialog takes them: WM_PROGRESS_LOAD (done, total), then
// WM_PROGRESS_DONE.
using ProgressPost = std::function<void(unsigned msg, quintptr wParam, qintptr lParam)>;

// Asks the player for the series, draws grid lines and series into the chart and returns the
// values; `has_gps` starts from the view's flag. The player is not used by anything else while
// this runs (the view waits in the modal dialog).
GSensorLoadResult LoadGSensorValues(CClientSite& player, CMirnChart* chart, int32_t has_gps,
                                    const ProgressPost& post);

}  // namespace kov
