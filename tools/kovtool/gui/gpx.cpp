// kovtool gpx --out OUT.gpx FILE...: the route of the records as a GPX 1.1 track.
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

#include "trip/output_file.h"
#include "features/export/gpx_export.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/trip_files.h"

namespace kovtool {
namespace {

// Reads the given records and their bookmarks, builds the whole GPX document in memory and writes
// it to the --out file. The counts that kov::GpxDocument leaves in stats decide whether anything
// is written and are then printed as JSON. Arguments and the output path are checked before the
// application object is made and the records are read.
int run(const std::vector<std::string>& args);

const std::string kUsage = std::string(
    "usage: kovtool gpx --out OUT.gpx [--keep-order] FILE...\n"
    "\n"
    "Writes one track: one segment per record (in the order they were recorded unless\n"
    "--keep-order is given), and a new one where the fix was lost for more than 5 s; one point\n"
    "per second with a fix (a sentence without one, the no-fix marker and 0/0 are never\n"
    "points), with its time in UTC (the sentence's own time and date, else the\n"
    "recording time in the system's time zone), speed in m/s and course as Garmin\n"
    "TrackPointExtension v2 extensions. The records' bookmarks (kept by the window in the user's\n"
    "data folder, found by the record's content) come first as waypoints: position and UTC time\n"
    "of the bookmarked picture, the note as name and description (a bookmark at a picture with\n"
    "no fix has no waypoint). Prints the number of points, segments and waypoints as JSON.\n"
    "\n"
    "options:\n"
    "  --out OUT.gpx       the file to write (replaced only once complete)\n") +
    kOrderHelp +
    "\n"
    "Exit status: 0 written, 1 unusable file or OUT, or no GPS position in any FILE (nothing is\n"
    "written then), 2 usage error.";

const Command kGpx{
    "gpx", "route of records as a GPX 1.1 track", kUsage.c_str(),
    run};
const Registrar kRegister(kGpx);

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const bool keep_order = take_keep_order(&args);
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--out"}, &files, &options);
    if (!err.empty()) return usage_error(kGpx, err);
    std::string out;
    for (const auto& [name, value] : options)
        if (name == "--out") out = value;
    if (out.empty()) return usage_error(kGpx, "--out is missing");
    if (files.empty()) return usage_error(kGpx, "no FILE given");
    if (const std::string why = kov::check_output_path(out, files); !why.empty()) {
        std::fprintf(stderr, "kovtool: %s\n", why.c_str());
        return kBadInput;
    }
    const std::unique_ptr<QCoreApplication> app = make_app<QCoreApplication>();

    std::vector<kov::TripRecord> trips;
    if (!read_trips(files, &trips)) return kBadInput;
    if (!keep_order && !order_records(&files, &trips, kov::system_zone_name())) return kBadInput;
    const std::vector<std::vector<kov::Bookmark>> bookmarks = read_bookmarks(files);
    note_bookmarks_past_the_end(trips, bookmarks);
    kov::GpxStats stats;
    const QByteArray doc = kov::GpxDocument(
        trips, QFileInfo(QString::fromStdString(files.front())).completeBaseName(), &stats,
        &bookmarks);
    if (stats.points == 0) return input_error(joined_names(files), "no GPS position in any record");
    QString why;
    if (!kov::WriteGpxFile(QString::fromStdString(out), doc, &why)) {
        std::fprintf(stderr, "kovtool: %s\n", why.toStdString().c_str());
        return kBadInput;
    }
    outf("{\"points\": %d, \"segments\": %d, \"waypoints\": %d, "
         "\"bookmarks_without_position\": %d}\n",
         stats.points, stats.segments, stats.waypoints, stats.bookmarks_without_position);
    return kOk;
}

}  // namespace
}  // namespace kovtool
