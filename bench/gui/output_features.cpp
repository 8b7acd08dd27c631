// The outputs against references measured in the same run: the data backup of a 10-minute
// record against cp, the AVI conversion against a plain read and write of the same bytes (each
// also against the same reference followed by an fsync of what it wrote, as durable as our
// writers, which sync before their rename), and the still capture and the print page of one
// picture against its colour conversion alone.
#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/color_converter.h"
#include "features/output/avi_converter.h"
#include "features/output/record_copy.h"
#include "tools/synth/record_synth.h"
#include "ui/widgets/print_page.h"
#include "ui/widgets/video_wnd.h"

// POSIX leaves it to the program to declare this variable; run_cp hands it to the child as its
// environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs f the given number of times and returns the fastest in milliseconds. `after` is called once
// the round's time is taken, so cleaning up there costs the figure nothing.
double best_ms(const std::function<void()>& f, int rounds, const std::function<void()>& after = {}) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (after) after();
    }
    return best;
}

// Starts cp as a process of its own and waits for it, so a time taken around this call includes
// starting the process as well as the copying. Ends the benchmark if cp cannot be started.
void run_cp(const std::string& from, const std::string& to) {
    const char* argv[] = {"/bin/cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "cannot run cp\n");
        std::exit(1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
}

void fsync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::fprintf(stderr, "cannot sync %s\n", path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// Reads the file and writes the same bytes to `to`, 1 MiB at a time; `sync` flushes them to the
// device before the file is closed.
void read_and_write(const std::string& from, const std::string& to, bool sync = false) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n <= 0) break;
        if (::write(out, buf.data(), size_t(n)) != n) break;
    }
    if (sync) ::fsync(out);
    ::close(in);
    ::close(out);
}

// The best time of each contender in milliseconds; the contenders take turns round by round, so
// that a busy spell of the machine falls on all of them alike.
std::vector<double> best_ms_interleaved(const std::vector<std::function<void()>>& contenders,
                                        int rounds, const std::function<void()>& after) {
    std::vector<double> best(contenders.size(), 1e30);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < contenders.size(); ++i) {
            const auto t0 = Clock::now();
            contenders[i]();
            best[i] = std::min(best[i], std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            after();
        }
    return best;
}

void bench_backup(const std::string& dir) {
    kov::SynthOptions o;
    o.detail = kov::bench_detail_from_environment();
    // Recorder-like detail makes about 5 Mbit/s: two minutes are as much data as ten plain.
    o.seconds = o.detail > 0 ? 120 : 600;
    const std::string record = dir + "/" + kov::record_file_name(o);
    std::string error;
    if (!kov::synthesize_record(record, o, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    const std::string out = dir + "/out";
    std::filesystem::create_directories(out);
    const std::string dest = out + "/" + kov::FileNameOf(record);
    const std::string avi = out + "/" + kov::AviNameOf(kov::FileNameOf(record));
    auto clean = [&] {
        std::filesystem::remove(dest);
        std::filesystem::remove(avi);
    };
    // Warm the page cache for every contender alike.
    read_and_write(record, dest);
    clean();

    const std::vector<double> t = best_ms_interleaved(
        {[&] { run_cp(record, dest); },
         [&] {
             run_cp(record, dest);
             fsync_file(dest);
         },
         [&] { kov::CopyRecords({record}, out, {}); },
         [&] { read_and_write(record, avi); },
         [&] { read_and_write(record, avi, true); },
         [&] { kov::ConvertRecordsToAvi({record}, out, {}); }},
        7, clean);
    const double cp = t[0], cp_sync = t[1], copy = t[2], plain = t[3], plain_sync = t[4], convert = t[5];
    std::printf("backup_copy_over_cp: %.2f\n", copy / cp);
    std::printf("backup_copy_over_cp_fsync: %.2f\n", copy / cp_sync);
    std::printf("avi_convert_over_read_write: %.2f\n", convert / plain);
    std::printf("avi_convert_over_read_write_fsync: %.2f\n", convert / plain_sync);
    std::fprintf(stderr, "%d-second record %.1f MB: cp %.1f ms, cp+fsync %.1f ms, copy %.1f ms, "
                 "read+write %.1f ms, read+write+fsync %.1f ms, AVI %.1f ms\n", o.seconds,
                 double(std::filesystem::file_size(record)) / 1e6, cp, cp_sync, copy, plain,
                 plain_sync, convert);
}

// Times the still and the PDF page of one w x h picture and divides both by the time of a single
// colour conversion. Width and height must be even, since the chroma planes are w / 2 by h / 2:
// 640x480 gives 307200 luma bytes and 76800 in each chroma plane.
void bench_picture(const std::string& dir, int w, int h, const char* name) {
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
    // The values wrap at 256 and shift from row to row, so the picture is not a flat area, which a
    // JPEG encoder would finish unusually fast.
    for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7 + i / w);
    for (size_t i = 0; i < u.size(); ++i) u[i] = uint8_t(100 + i % 50), v[i] = uint8_t(150 - i % 40);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};

    kov::CColorConverter conv;
    conv.init(w, h);
    // One conversion is short, so a round times ten and the result is divided by 10.
    const double convert = best_ms([&] {
        for (int i = 0; i < 10; ++i) conv.convert(w, w / 2, planes, w, h);
    }, 5) / 10;

    kov::CVideoWnd wnd(QStringLiteral("Video Window"));
    wnd.resize(640, 480);
    wnd.Open(0, nullptr);
    kov::FrameInfo f;
    // The frame holds pointers into the vectors above, which live until the function returns,
    // after wnd.Close().
    f.planes = planes;
    f.width = w;
    f.height = h;
    // The planes have no padding, so the strides equal the plane widths.
    f.luma_stride = w;
    f.chroma_stride = w / 2;
    f.date_time = kov::CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0};
    f.speed = 30;
    {
        // The window's lock is held for RenderFrame alone; the block ends before the captures and
        // prints start. The frame has to be rendered first, as it is the picture they work on.
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        kov::CVideoWnd::RenderFrame(&wnd, &f, 0);
    }
    const QString still = QString::fromStdString(dir + "/still.jpg");
    const double capture = best_ms([&] { wnd.CaptureStill(still); }, 5,
                                   [&] { std::filesystem::remove(still.toStdString()); });
    const std::string pdf = dir + "/page.pdf";
    // The printer is created and destroyed inside the timed call, so its setup and the finishing
    // of the PDF count. Letter at 600 dpi without margins is 5100 x 6600 dots, whatever the size
    // of the picture.
    const double print = best_ms([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(600);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
        wnd.PrintFrameTo(printer);
    }, 5);
    wnd.Close();
    std::printf("still_capture_ms_%s: %.2f\n", name, capture);
    std::printf("still_capture_over_convert_%s: %.2f\n", name, capture / convert);
    std::printf("print_page_ms_%s: %.2f\n", name, print);
    std::printf("print_page_over_convert_%s: %.2f\n", name, print / convert);
    std::fprintf(stderr, "%s: convert %.2f ms\n", name, convert);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when QApplication is constructed, so it is set before that; a
    // platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The process id keeps the directories of runs at the same time apart.
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("kov_bench_output_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bench_backup(dir);
    bench_picture(dir, 640, 480, "640x480");
    bench_picture(dir, 1280, 1024, "1280x1024");
    // Takes the record, the out directory and the PDF left by the last print along.
    std::filesystem::remove_all(dir);
    return 0;
}
