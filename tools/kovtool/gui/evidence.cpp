// kovtool evidence --out DIR [--from T --to T] [--no-clip] [--map-tiles FILE] FILE...: an
// evidence pack of records.
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "features/export/evidence_pack.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/qt_app.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/trip_files.h"
#include "trip/bookmarks.h"

namespace kovtool {
namespace {

int run(const std::vector<std::string>& args);

const std::string kUsage = std::string(
    "usage: kovtool evidence --out DIR [--from T] [--to T] [--no-clip] [--map-tiles FILE]\n"
    "                        [options] FILE...\n"
    "\n"
    "Writes an evidence pack of the records into the new (or empty) folder DIR:\n"
    "  records/     the record files byte for byte, each copy read back and checked\n"
    "  report.pdf   page 1: the records and their SHA-256, the time range in recorder time and\n"
    "               UTC with the clock's offset and drift, distance, top speed, the events and\n"
    "               the bookmarks; the route; a page per event and bookmark with the picture\n"
    "               and its overlay, the G-sensor around it, speed and position\n"
    "  route.gpx    the route, times in UTC from the GPS sentences\n"
    "  data.csv     one row per picture, as 'kovtool csv' writes it\n"
    "  clip.mp4     the video with the overlay burnt in (not with --no-clip)\n"
    "  SHA256SUMS   the SHA-256 of every other file: 'sha256sum -c SHA256SUMS' in DIR checks them\n"
    "A folder that holds anything is refused. When a step fails, what was written is removed\n"
    "and the file that failed is named. Bookmarks are found by the records' content in the\n"
    "user's data folder. Prints {\"out\": DIR, \"records\": N, \"events\": N, \"bookmarks\": N,\n"
    "\"files\": [...]}.\n"
    "\n"
    "options:\n"
    "  --out DIR           the pack's folder\n"
    "  --from T, --to T    the part the clip, the events and the bookmarks come from: seconds\n"
    "                      from the start of the first record (12, 12.5) or a recording time\n"
    "                      hh:mm:ss (default: the whole records)\n"
    "  --no-clip           no clip.mp4\n"
    "  --map-tiles FILE    draw the report's route on the tiles of an MBTiles file (else on a\n"
    "                      plain grid with a scale bar)\n") +
    kEventOptionsHelp + kTimeZoneHelp +
    "\n"
    "Exit status: 0 written, 1 unusable file, DIR or range, 2 usage error, 130 stopped.";

const Command kEvidence{"evidence", "evidence pack of records (verified copies, report, data)",
                        kUsage.c_str(), run};
const Registrar kRegister(kEvidence);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    kov::EvidenceRequest req;
    std::vector<std::string> names = kEventOptionNames;
    for (const char* n : {"--out", "--from", "--to", "--map-tiles", "--tz"}) names.push_back(n);
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, names, &files, &options, {"--no-clip"});
    if (!err.empty()) return usage_error(kEvidence, err);
    req.clip = !has_flag(options, "--no-clip");
    for (const auto& [name, value] : options) {
        if (name == "--out") req.out_dir = QString::fromStdString(value);
        if (name == "--map-tiles") req.map_tiles = QString::fromStdString(value);
        if (name == "--from" && !kov::parse_clip_time(value, &req.from))
            return usage_error(kEvidence, "--from: '" + value + "' is not seconds or hh:mm:ss");
        if (name == "--to" && !kov::parse_clip_time(value, &req.to))
            return usage_error(kEvidence, "--to: '" + value + "' is not seconds or hh:mm:ss");
    }
    if (req.out_dir.isEmpty()) return usage_error(kEvidence, "--out is missing");
    if (files.empty()) return usage_error(kEvidence, "no FILE given");
    if (req.from.kind != kov::ClipTime::None && req.from.kind == req.to.kind &&
        req.to.ms <= req.from.ms)
        return usage_error(kEvidence, "--to must lie after --from");
    err = event_settings(options, &req.events);
    if (!err.empty()) return usage_error(kEvidence, err);
    err = apply_time_zone(options, &req.zone_name);
    if (!err.empty()) return usage_error(kEvidence, err);
    for (const std::string& f : files) {
        kov::FileIO probe;
        if (!open_record(f, probe)) return kBadInput;
        req.records << QString::fromStdString(f);
    }

    // The report's fonts need a GUI application; no window is shown.
    const std::unique_ptr<QGuiApplication> app = make_drawing_app();
    const std::unique_ptr<kov::IBookmarkStore> bookmarks = user_bookmark_store();
    req.bookmarks = bookmarks.get();
    ProgressBar bar;
    catch_interrupt();
    const kov::EvidenceResult r = kov::ExportEvidencePack(
        req, interrupted(), [&bar](int64_t done, int64_t total) { bar.update(done, total); });
    bar.finish();
    for (const QString& note : r.notes) std::fprintf(stderr, "kovtool: %s\n", note.toStdString().c_str());
    switch (r.outcome.kind) {
    case kov::ExportOutcome::Done: {
        std::string list;
        for (const std::string& f : r.files) list += (list.empty() ? "" : ", ") + json::string(f);
        if (!outf("{\"out\": %s, \"records\": %zu, \"events\": %d, \"bookmarks\": %d, "
                  "\"files\": [%s]}\n",
                  json::string(req.out_dir.toStdString()).c_str(), files.size(), r.events,
                  r.bookmarks, list.c_str()))
            return kBadInput;  // main says why
        return kOk;
    }
    case kov::ExportOutcome::Stopped:
        std::fprintf(stderr, "kovtool: %s: stopped; what was written is removed\n",
                     req.out_dir.toStdString().c_str());
        return kInterrupted;
    case kov::ExportOutcome::Failed:
        std::fprintf(stderr, "kovtool: %s\n", r.detail.toStdString().c_str());
        return kBadInput;
    }
    return kBadInput;
}

}  // namespace
}  // namespace kovtool
