// Drawing one picture in the video window (conversion, stretch, overlay, hand-over) against the
// colour conversion alone at the same size, in the same run: how much the window adds per frame.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "engine/color_converter.h"
#include "ui/widgets/video_wnd.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times 15 rounds of reps calls and returns the lowest mean per call in nanoseconds. Averaging
// within a round hides the cost of reading the clock; the minimum drops disturbed rounds.
double best_ns(const std::function<void()>& f, int reps) {
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) f();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps);
    }
    return best;
}

void run(int w, int h, int win_w, int win_h, const char* name) {
    // The fixed seed gives the same noise picture in each run, so that results can be compared.
    std::mt19937 rng(1);
    // Chroma has half the width and height of luma: 640 x 480 gives 307200 luma bytes and 76800 in
    // each chroma plane.
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
    for (auto* p : {&y, &u, &v})
        for (auto& b : *p) b = uint8_t(rng());
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};

    kov::CColorConverter conv;
    conv.init(w, h);
    const double convert = best_ns([&] { conv.convert(w, w / 2, planes, w, h); }, 20);

    kov::CVideoWnd wnd(QStringLiteral("Video Window"));
    wnd.resize(win_w, win_h);
    wnd.Open(0, nullptr);
    kov::FrameInfo f;
    f.planes = planes;
    f.width = w;
    f.height = h;
    f.luma_stride = w;
    f.chroma_stride = w / 2;
    f.date_time = kov::CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0};
    f.speed = 30;
    const double render = best_ns([&] {
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        kov::CVideoWnd::RenderFrame(&wnd, &f, 0);
        // Runs inside the timed call, so that events posted by the drawing are paid for here
        // instead of piling up.
        QCoreApplication::processEvents();
    }, 20);
    // A render of 3 ms over a conversion of 2 ms prints 1.50, meaning the window adds half a
    // conversion. The absolute times go to stderr.
    std::printf("video_render_over_convert_%s: %.2f\n", name, render / convert);
    std::fprintf(stderr, "%s: render %.2f ms, convert %.2f ms\n", name, render / 1e6, convert / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // An argument names the one case to run (for a profiler).
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    struct Case { int w, h, win_w, win_h; const char* name; };
    // Covers a picture shown at its own size, a large one shrunk and a small one halved. A name
    // that matches none of them runs nothing.
    for (const Case& c : {Case{640, 480, 640, 480, "640x480_in_640x480"},
                          Case{1280, 1024, 640, 480, "1280x1024_in_640x480"},
                          Case{640, 480, 320, 240, "640x480_in_preview"}})
        if (only.isEmpty() || only == c.name) run(c.w, c.h, c.win_w, c.win_h, c.name);
    return 0;
}
