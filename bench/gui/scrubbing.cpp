// Dragging the position thumb steadily across a 10-minute record in the main view (paused, as
// after FIRST): the pictures the main window draws per second of dragging, against the pictures
// per second that plain seeks to key pictures give one after another, in the same run.
//
// The reference is what the player can do at best for a moving thumb: while the thumb moves,
// each new second of the record asks for its first picture (a key picture), so back-to-back
// key-picture seeks are about the ceiling. The ratio says how much of it the drag gets through
// (the mouse events, the one-seek-at-a-time rule, the drawing); the absolute rates go to
// stderr, beside the aim of 10 pictures a second. The reference's seeks jump across the whole
// record while the drag's move a few seconds on each, nearer what was read last: with large
// pictures the ratio can pass 1.
//
// 640 x 480 at KOV_BENCH_DETAIL (default none) and 1280 x 1024 at the recorder's detail;
// KOV_BENCH_SCRUB_SECONDS sets the drag's length (default 10).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/gui/window_bench.h"
#include "app/main_view/main_view.h"
#include "engine/client_site.h"
#include "engine/record_scan.h"
#include "platform/sound_buffer.h"
#include "text/text_table.h"
#include "tools/synth/record_synth.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/video_wnd.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Lets the view work until `done` or `limit_s` seconds; false on the time limit.
template <typename Done>
bool run_until(Done done, double limit_s) {
    const auto t0 = Clock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (seconds_since(t0) > limit_s) return false;
    }
    return true;
}

void send_mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, w->height() / 2);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

std::string synthesized(const QString& dir, kov::SynthOptions o) {
    const std::string path = (dir + QStringLiteral("/") +
                              QString::fromStdString(kov::record_file_name(o))).toStdString();
    if (QFile::exists(QString::fromStdString(path))) return path;
    std::string error;
    if (!kov::synthesize_record(path, o, &error)) {
        std::fprintf(stderr, "scrubbing: %s\n", error.c_str());
        return {};
    }
    return path;
}

struct Result {
    double drag_pictures_per_s = 0;
    double key_seeks_per_s = 0;
    double seek_ms = 0;
};

bool measure(kov::C_mirn_eye_player_exe_view& view, const std::string& path, double drag_s,
             Result* out) {
    kov::CVideoWnd* main = view.VideoWindow(0);
    const uint64_t first = main->FramesRendered();
    view.PlayRecord(QString::fromStdString(path));
    if (!run_until([&] { return main->FramesRendered() > first; }, 60)) {
        std::fprintf(stderr, "scrubbing: no picture of %s after 60 s\n", path.c_str());
        return false;
    }
    view.OnCommand(805);  // FIRST: paused at the first picture
    const std::vector<uint32_t> positions = view.FramePositions();
    if (!run_until([&] { return main->DrawnChunkPosition() == int64_t(positions[0]); }, 10))
        return false;

    // The reference: key pictures spread over the record, each sought and drawn in turn.
    const std::vector<uint32_t> infos = view.Player().list_positions(kov::kPositionsInfo);
    std::vector<int> keys;
    for (size_t k = 1; k <= 40; ++k) {
        const uint32_t info = infos[k * (infos.size() - 1) / 41];
        keys.push_back(int(std::lower_bound(positions.begin(), positions.end(), info) -
                           positions.begin()));
    }
    const auto t_seeks = Clock::now();
    for (int key : keys) {
        view.Player().seek_picture(key);
        if (!run_until([&] { return main->DrawnChunkPosition() == int64_t(positions[size_t(key)]); },
                       10)) {
            std::fprintf(stderr, "scrubbing: picture %d never drawn\n", key);
            return false;
        }
    }
    const double seeks_s = seconds_since(t_seeks);
    out->seek_ms = seeks_s * 1000 / double(keys.size());
    out->key_seeks_per_s = double(keys.size()) / seeks_s;
    view.OnCommand(805);
    run_until([&] { return main->DrawnChunkPosition() == int64_t(positions[0]); }, 10);

    // The drag: the thumb pressed at the start and moved steadily to the end, a mouse event
    // every 8 ms as a mouse reports it, over drag_s seconds.
    kov::CBitmapSlider* slider = view.Slider(792);
    const int from = slider->Pos2Pixel(slider->GetRangeMin());
    const int to = slider->Pos2Pixel(slider->GetRangeMax());
    send_mouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const uint64_t before = main->FramesRendered();
    const auto t_drag = Clock::now();
    for (double t = 0; t < drag_s; t = seconds_since(t_drag)) {
        send_mouse(slider, QEvent::MouseMove, from + int((to - from) * t / drag_s), Qt::LeftButton);
        const auto tick = Clock::now();
        while (seconds_since(tick) < 0.008) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double dragged_s = seconds_since(t_drag);
    const uint64_t drawn = main->FramesRendered() - before;
    send_mouse(slider, QEvent::MouseButtonRelease, to, Qt::NoButton);
    run_until([] { return false; }, 0.5);
    out->drag_pictures_per_s = double(drawn) / dragged_s;
    view.OnCommand(815);  // PAUSE
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kov::bench::prepare_window_bench();
    QApplication app(argc, argv);
    kov::bench::quiet_window_bench();

    const char* env_s = std::getenv("KOV_BENCH_SCRUB_SECONDS");
    const double drag_s = env_s && std::atof(env_s) > 0 ? std::atof(env_s) : 10.0;
    const QString dir = QDir::tempPath() + QStringLiteral("/kov_bench_scrubbing");
    QDir().mkpath(dir);
    kov::SetLangFile(dir + QStringLiteral("/kov_lang.ini"));

    struct Size {
        const char* name;
        int width, height, detail;
    };
    const Size sizes[] = {{"640x480", 640, 480, kov::bench_detail_from_environment()},
                          {"1280x1024_recorder", 1280, 1024, kov::kRecorderDetail}};
    kov::C_mirn_eye_player_exe_view view(nullptr, dir);
    view.show();
    for (const Size& s : sizes) {
        kov::SynthOptions o;
        o.seconds = 600;
        o.fps = 30;
        o.width = s.width;
        o.height = s.height;
        o.detail = s.detail;
        const QString folder = dir + QStringLiteral("/") + QString::fromLatin1(s.name);
        QDir().mkpath(folder);
        const std::string path = synthesized(folder, o);
        Result r;
        if (path.empty() || !measure(view, path, drag_s, &r)) return 1;
        std::printf("scrub_%s_pictures_per_s_over_key_seeks_per_s: %.2f\n", s.name,
                    r.drag_pictures_per_s / r.key_seeks_per_s);
        std::fprintf(stderr,
                     "%s (detail %d): %.1f pictures/s drawn over a %.1f s drag across 600 s "
                     "(aim 10); one key-picture seek %.1f ms (%.1f/s)\n",
                     s.name, s.detail, r.drag_pictures_per_s, drag_s, r.seek_ms,
                     r.key_seeks_per_s);
    }
    return 0;
}
