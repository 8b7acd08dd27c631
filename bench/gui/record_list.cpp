// Listing a folder of 1,000 records of which a third are renamed (their start read from their
// first info chunk), against the same folder with every record under the recorder's name (known
// from the name alone), in the same run; and the list control's fill of the mixed folder.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/main_view/record_file_list.h"
#include "text/text_table.h"
#include "tools/synth/record_synth.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecords = 1000;

double best_seconds(const std::function<void()>& run) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// kRecords copies of `record` in `dir`: every third renamed (with its own start in its first
// info chunk) when `renamed` is set, the rest under the recorder's names.
bool fill_folder(const QString& dir, const QByteArray& record, bool renamed) {
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir)) return false;
    for (int i = 0; i < kRecords; ++i) {
        QByteArray bytes = record;
        const int day = 1 + i % 28, hour = i / 28 % 24, minute = i % 60;
        QString name = QString::asprintf("CONT_2612%02d_%02d%02d00.doz", day, hour, minute);
        if (renamed && i % 3 == 0) {
            name = QString::asprintf("trip %d home.doz", i);
            bytes[18] = char(day);  // the first info chunk's day, hour, minute
            bytes[19] = char(hour);
            bytes[20] = char(minute);
        }
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString root = QDir::tempPath() + QStringLiteral("/kov_bench_record_list");
    kov::SetLangFile(root + QStringLiteral("/kov_lang.ini"));
    kov::SynthOptions o;
    o.seconds = 1;
    o.fps = 5;
    o.audio = false;
    const std::string sample = (root + QStringLiteral("/sample.doz")).toStdString();
    QDir().mkpath(root);
    std::string error;
    if (!kov::synthesize_record(sample, o, &error)) {
        std::fprintf(stderr, "record_list: %s\n", error.c_str());
        return 1;
    }
    QFile f(QString::fromStdString(sample));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QByteArray record = f.readAll();
    const QString named = root + QStringLiteral("/named/"), mixed = root + QStringLiteral("/mixed/");
    if (!fill_folder(named, record, false) || !fill_folder(mixed, record, true)) {
        std::fprintf(stderr, "record_list: cannot write the folders under %s\n", qPrintable(root));
        return 1;
    }
    const kov::LocalePictures locale = kov::system_locale_pictures();
    size_t rows_named = 0, rows_mixed = 0;
    const double t_named = best_seconds([&] { rows_named = kov::list_record_folder(named, locale).rows.size(); });
    const double t_mixed = best_seconds([&] { rows_mixed = kov::list_record_folder(mixed, locale).rows.size(); });
    kov::CRecordFileList list;
    const double t_fill = best_seconds([&] { list.fill(mixed, locale); });
    if (rows_named != kRecords || rows_mixed != kRecords || list.rowCount() != kRecords) {
        std::fprintf(stderr, "record_list: %zu, %zu and %d rows of %d\n", rows_named, rows_mixed,
                     list.rowCount(), kRecords);
        return 1;
    }
    std::printf("record_list_third_renamed_over_all_named: %.2f\n", t_mixed / t_named);
    std::printf("record_list_fill_third_renamed_over_all_named: %.2f\n", t_fill / t_named);
    std::fprintf(stderr, "1,000 records, a third renamed: listed in %.3f s, the list filled in %.3f s "
                         "(all named: %.3f s); best of 5, warm page cache\n", t_mixed, t_fill, t_named);
    QDir(root).removeRecursively();
    return 0;
}
