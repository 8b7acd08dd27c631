// From the double click on a 10-minute record to its first picture in the main window (open,
// whole-file index, G-sensor loading, first picture), against a plain read of the same file,
// in the same run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/gui/window_bench.h"
#include "platform/sound_buffer.h"
#include "text/text_table.h"
#include "tools/synth/record_synth.h"
#include "app/main_view/main_view.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/video_wnd.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Reads the whole file in 1 MiB blocks; milliseconds.
double plain_read_ms(const std::string& path) {
    std::vector<char> block(1 << 20);
    // Started after the buffer is allocated, so just opening, reading and closing are timed.
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    return ms_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    kov::bench::prepare_window_bench();
    QApplication app(argc, argv);
    kov::bench::quiet_window_bench();

    const QString dir = QDir::tempPath() + QStringLiteral("/kov_bench_first_picture");
    QDir().mkpath(dir);
    kov::SetLangFile(dir + QStringLiteral("/kov_lang.ini"));
    kov::SynthOptions options;
    // 600 seconds at 30 pictures a second make a record of 18000 pictures.
    options.seconds = 600;
    options.fps = 30;
    const std::string path = (dir + QStringLiteral("/") +
                              QString::fromStdString(kov::record_file_name(options))).toStdString();
    // The record stays in the temporary folder, and a later run uses it as found instead of making
    // it again.
    if (!QFile::exists(QString::fromStdString(path))) {
        std::string error;
        if (!kov::synthesize_record(path, options, &error)) {
            std::fprintf(stderr, "first_picture: %s\n", error.c_str());
            return 1;
        }
    }

    // Declared after the QApplication, so it is destroyed before it, as Qt requires of widgets.
    kov::C_mirn_eye_player_exe_view view(nullptr, dir);
    view.show();
    kov::CVideoWnd* main = view.VideoWindow(0);
    double best_picture = 1e30, best_read = 1e30;
    for (int round = 0; round < 5; ++round) {
        // The plain read comes right before the play, so both normally find the file in the
        // system's cache and the ratio is not one of disk speed.
        best_read = std::min(best_read, plain_read_ms(path));
        // Taken before PlayRecord, so a picture drawn during that call already ends the wait
        // below.
        const uint64_t before = main->FramesRendered();
        const auto t0 = Clock::now();
        view.PlayRecord(QString::fromStdString(path));
        while (main->FramesRendered() == before) {
            // The view works through this thread's event loop, so the wait has to run it; sleeping
            // here would hold back the picture being waited for.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Ends the run with an error instead of waiting for ever when no picture comes.
            if (ms_since(t0) > 60000) {
                std::fprintf(stderr, "first_picture: no picture after 60 s\n");
                return 1;
            }
        }
        best_picture = std::min(best_picture, ms_since(t0));
        // Outside the timed part: the record is paused so that it does not play on during the next
        // round's plain read.
        view.OnCommand(815);  // PAUSE
        QCoreApplication::processEvents();
    }
    // A picture after 150 ms against a read of 50 ms prints 3.00. The ratio alone goes to stdout
    // and the raw times to stderr, so a script can take the first without the second.
    std::printf("first_picture_10min_over_plain_read: %.2f\n", best_picture / best_read);
    std::fprintf(stderr, "first picture %.1f ms, plain read %.1f ms (%lld bytes), best of 5\n",
                 best_picture, best_read,
                 static_cast<long long>(QFile(QString::fromStdString(path)).size()));
    return 0;
}
