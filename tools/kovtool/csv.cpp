// kovtool csv --out OUT.csv FILE...: one row per picture with time, position, speed, G-sensor,
// status and the driving-event flag.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix_io.h"
#include "trip/csv_export.h"
#include "trip/output_file.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/trip_files.h"

namespace kovtool {
namespace {

// Gathers the per-picture rows of all given records into one CSV text and writes it in a single
// go. Options and OUT are checked before a record is read, then the trips, their clocks and their
// bookmarks are loaded as lists that share one index, a place per FILE. The text is complete in
// memory before the output is opened, so a record that cannot be read leaves OUT untouched. It
// then goes to stdout, or to a temporary file that commit() puts in place of OUT.
int run(const std::vector<std::string>& args);

const std::string kUsage = std::string(
    "usage: kovtool csv --out OUT.csv [options] FILE...\n"
    "\n"
    "Writes one CSV row per picture of the records, in the order they were recorded unless\n"
    "--keep-order is given (RFC 4180, CRLF, a header row, numbers in the C locale):\n"
    "  time,record,latitude,longitude,speed_kmh,gx_mg,gy_mg,gz_mg,status,event,utc_time,bookmark\n"
    "time is the picture's recording time (YYYY-MM-DD hh:mm:ss.mmm, the recorder's clock),\n"
    "record the FILE as given; latitude, longitude and speed_kmh are empty without a position;\n"
    "event is 1 inside a driving event (see 'kovtool events'); utc_time is the same moment in\n"
    "UTC (YYYY-MM-DDThh:mm:ss.mmmZ) by the recorder's offset and drift against its GPS times\n"
    "(see 'kovtool scan'), or by the time zone for records without any (said on stderr);\n"
    "bookmark is the note of a picture bookmarked in the window (1 without a note), found by\n"
    "the record's content in the user's data folder ($KOV_DATA_DIR, else\n"
    "$XDG_DATA_HOME/kov-manager or ~/.local/share/kov-manager).\n"
    "OUT '-' writes to standard output.\n"
    "\n"
    "options:\n"
    "  --out OUT.csv       the file to write (replaced only once complete)\n") +
    kOrderHelp + kEventOptionsHelp + kTimeZoneHelp +
    "\n"
    "Exit status: 0 written, 1 unusable file or OUT, 2 usage error.";

const Command kCsv{"csv", "per-picture data of records as CSV", kUsage.c_str(), run};
const Registrar kRegister(kCsv);

int run(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const bool keep_order = take_keep_order(&args);
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> names = kEventOptionNames;
    names.push_back("--out");
    names.push_back("--tz");
    std::string err = split_args(args, names, &files, &options);
    if (!err.empty()) return usage_error(kCsv, err);
    std::string out;
    for (const auto& [name, value] : options)
        if (name == "--out") out = value;
    if (out.empty()) return usage_error(kCsv, "--out is missing");
    if (files.empty()) return usage_error(kCsv, "no FILE given");
    kov::EventSettings settings;
    err = event_settings(options, &settings);
    if (!err.empty()) return usage_error(kCsv, err);
    std::string zone;
    err = apply_time_zone(options, &zone);
    if (!err.empty()) return usage_error(kCsv, err);
    if (out != "-") {
        const std::string why = kov::check_output_path(out, files);
        if (!why.empty()) {
            std::fprintf(stderr, "kovtool: %s\n", why.c_str());
            return kBadInput;
        }
    }

    std::vector<kov::TripRecord> trips;
    if (!read_trips(files, &trips)) return kBadInput;
    if (!keep_order && !order_records(&files, &trips, zone)) return kBadInput;
    const std::vector<kov::RecorderClock> clocks = kov::recorder_clocks(trips, zone);
    note_zone_clocks(trips, clocks);
    const std::vector<std::vector<kov::Bookmark>> bookmarks = read_bookmarks(files);
    note_bookmarks_past_the_end(trips, bookmarks);
    std::string text = kov::csv_header();
    for (size_t i = 0; i < trips.size(); ++i)
        kov::append_csv_rows(trips[i], trips[i].path,
                             kov::find_driving_events(kov::g_samples(trips[i]), settings),
                             &clocks[i], &text, bookmarks[i]);

    if (out == "-") {
        kovtool::out(text);  // a failed write is reported once the output is closed
        return kOk;
    }
    kov::OutputFile file;
    if (!file.create(out, &err)) {
        std::fprintf(stderr, "kovtool: %s\n", err.c_str());
        return kBadInput;
    }
    errno = 0;
    std::FILE* f = std::fopen(file.temp_path().c_str(), "wb");
    bool wrote = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int why = errno;
    if (f && std::fclose(f) != 0 && wrote) {
        wrote = false;
        why = errno;
    }
    if (!wrote)
        return input_error(out, "cannot write the file: " + kov::errno_text(why));
    if (!file.commit(&err)) {
        std::fprintf(stderr, "kovtool: %s\n", err.c_str());
        return kBadInput;
    }
    return kOk;
}

}  // namespace
}  // namespace kovtool
