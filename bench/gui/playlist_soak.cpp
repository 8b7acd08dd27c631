// Long run: a play list of RECORDS records of SECONDS seconds each (default 60 x 60) played at
// fourfold speed in the main view, as ADD plays the checked rows. Prints the share of records
// reached, the growth of resident memory from after the first record to after the last (MiB),
// and the longest time without a new picture while a record played (s).
// Usage: bench_playlist_soak [RECORDS] [SECONDS]
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "platform/heap_arenas.h"
#include "platform/sound_buffer.h"
#include "text/text_table.h"
#include "tools/synth/record_synth.h"
#include "ui/main_view/main_view.h"
#include "ui/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace {

using steady = std::chrono::steady_clock;

double rss_mib() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kov::LimitHeapArenas();  // as kov-manager's main does
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The view's map page is a browser, which refuses its sandbox as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    kov::use_virtual_sound_device(true);

    std::string tmpl = (std::filesystem::temp_directory_path() / "kov_soak_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string dir = tmpl;
    kov::SetLangFile(QString::fromStdString(dir + "/kov_lang.ini"));
    for (int i = 0; i < records; ++i) {
        kov::SynthOptions o;
        o.seconds = seconds;
        o.start = kov::CalendarTime{2026, 12, 0, 18, uint16_t(8 + i / 60), uint16_t(i % 60), 0, 0};
        std::string error;
        if (!kov::synthesize_record(dir + "/" + kov::record_file_name(o), o, &error)) {
            std::fprintf(stderr, "bench_playlist_soak: %s\n", error.c_str());
            return 1;
        }
    }

    kov::C_mirn_eye_player_exe_view view(nullptr, QString::fromStdString(dir));
    view.show();
    kov::CRecordFileList* list = view.FileList();
    for (int r = 0; r < list->rowCount(); ++r) list->setRowChecked(r, true);
    view.SetSpeedMark(40);  // fourfold
    view.OnCommand(824);    // ADD

    kov::CVideoWnd* main = view.VideoWindow(0);
    std::set<QString> reached;
    QString current;
    uint64_t frames = main->FramesRendered();
    auto last_picture = steady::now();
    double longest_stall = 0, rss_first = 0, rss_last = 0;
    const auto limit = steady::now() + std::chrono::seconds(records * seconds / 4 * 2 + 120);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto now = steady::now();
        if (view.CurrentRecord() != current) {
            if (reached.size() == 1) rss_first = rss_mib();  // the first record is done
            current = view.CurrentRecord();
            reached.insert(current);
            last_picture = now;  // loading the next record is not a stall
        }
        const double gap = std::chrono::duration<double>(now - last_picture).count();
        if (main->FramesRendered() != frames) {
            // A stall is the wait for a picture that then came (the end of the list is none).
            longest_stall = std::max(longest_stall, gap);
            frames = main->FramesRendered();
            last_picture = now;
        }
        const bool last_done = int(reached.size()) == records && gap > 2.0;
        if (last_done || now > limit) {
            rss_last = rss_mib();
            app.quit();
        }
    });
    poll.start(50);
    app.exec();

    std::printf("soak_records_reached_share: %.3f\n", double(reached.size()) / records);
    std::printf("soak_rss_growth_first_to_last_mib: %.1f\n", rss_last - rss_first);
    std::printf("soak_longest_stall_s: %.2f\n", longest_stall);
    std::fprintf(stderr, "%zu of %d records reached; resident %.1f MiB after the first, %.1f after the last\n",
                 reached.size(), records, rss_first, rss_last);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
