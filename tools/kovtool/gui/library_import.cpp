// kovtool library import / verify: records into the catalogue, and a check of the copies.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "library/importer.h"
#include "platform/content_hash.h"
#include "trip/recorder_clock.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_command.h"
#include "tools/kovtool/json.h"
#include "tools/kovtool/output.h"

namespace kovtool::library_cmd {

namespace {

// Adds record files to the library and checks stored records against their hashes, with one JSON
// line per record on standard output. In import, kov::library::ImportRecords does the work and
// calls back with each outcome, which is printed there; verify walks the stored records itself. In
// both, one bad record sets the exit status but does not end the loop, so the rest are still
// handled. Messages and the progress bar go to standard error and leave the JSON clean to parse.
std::string null_or(const std::string& s) { return s.empty() ? "null" : json::string(s); }

// Redraws one terminal line: the carriage return goes back to its start, and the line break comes
// only when done reaches total. 5 of 20 gives 5 * 30 / 20 = 7 marks and 23 dots. A total of 0
// shows a full bar and avoids dividing by zero.
void progress(size_t done, size_t total) {
    constexpr int kWidth = 30;
    const int filled = total ? int(done * kWidth / total) : kWidth;
    std::fprintf(stderr, "\rimport [%s%s] %zu/%zu", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), '.').c_str(), done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

int import(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--copy-to", "--source", "--jobs", "--tz"}, &paths, &options);
    if (!err.empty()) return usage(err);
    if (paths.empty()) return usage("import expects at least one PATH");
    kov::library::ImportOptions o;
    o.location = location;
    std::string source;
    for (const auto& [name, value] : options) {
        if (name == "--copy-to") o.copy_to = value;
        if (name == "--source") source = value;
        if (name == "--tz") {
            if (const std::string why = kov::check_zone_name(value); !why.empty()) return usage("--tz: " + why);
            // The zone of records without GPS time: the C library's, for every worker.
            setenv("TZ", value.c_str(), 1);
            tzset();
            o.zone = value;
        }
        if (name == "--jobs") {
            o.threads = std::atoi(value.c_str());
            if (o.threads < 1) return usage("--jobs needs a number of at least 1");
        }
    }
    if (!may_import(location)) return kBadInput;
    if (!o.copy_to.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.copy_to, ec);
        if (!std::filesystem::is_directory(o.copy_to, ec))
            return input_error(o.copy_to, "the archive folder cannot be made");
        o.copy_to = std::filesystem::absolute(o.copy_to, ec).lexically_normal().string();
    }
    std::vector<std::string> missing;
    const auto files = kov::library::CollectImportFiles(paths, source, &missing);
    int status = kOk;
    for (const std::string& m : missing) {
        std::printf("{\"file\": %s, \"status\": \"failed\", \"sha256\": null, \"error\": "
                    "\"no such file or folder\"}\n",
                    json::string(m).c_str());
        input_error(m, "no such file or folder");
        status = kBadInput;
    }
    const bool tty = ::isatty(2);
    size_t done = 0, stored = 0;
    std::vector<std::pair<std::string, size_t>> by_status;  // in the order first seen
    QString error;
    const bool opened = kov::library::ImportRecords(
        files, o,
        [&](const kov::library::ImportOutcome& out) {
            if (tty) std::fputs("\r\033[K", stderr);
            std::string line = "{\"file\": " + json::string(out.file) + ", \"status\": \"" +
                               kov::library::StatusName(out.status) +
                               "\", \"sha256\": " + null_or(out.sha256) +
                               ", \"error\": " + null_or(out.error);
            if (!out.archive_path.empty()) line += ", \"archive\": " + json::string(out.archive_path);
            if (!out.set_aside.empty()) line += ", \"damaged_copy\": " + json::string(out.set_aside);
            std::printf("%s}\n", line.c_str());
            std::fflush(stdout);
            const std::string name = kov::library::StatusName(out.status);
            auto counted = std::find_if(by_status.begin(), by_status.end(),
                                        [&](const auto& s) { return s.first == name; });
            if (counted == by_status.end()) counted = by_status.insert(by_status.end(), {name, 0});
            ++counted->second;
            if (out.status != kov::library::ImportOutcome::Failed) ++stored;
            if (out.status == kov::library::ImportOutcome::Failed) {
                std::fprintf(stderr, "kovtool: %s: %s\n", out.file.c_str(), out.error.c_str());
                status = kBadInput;
            }
            if (tty) progress(++done, files.size());
        },
        &error);
    if (!opened) {
        std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
        return kBadInput;
    }
    // Should the report be lost (standard output full or gone), the import itself still holds.
    if (!missing.empty()) by_status.emplace_back("not found", missing.size());
    std::string counts;
    for (const auto& [name, n] : by_status) counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + name;
    const size_t all = files.size() + missing.size();
    set_done_note("the import itself " +
                  (stored == all ? "went through: all " + std::to_string(all)
                                 : "was done: " + std::to_string(stored) + " of " + std::to_string(all)) +
                  " records are in the catalogue" + (counts.empty() ? "" : " (" + counts + ")") +
                  "; only its report could not be written");
    return status;
}

int verify(const QString& location, const std::vector<std::string>& args) {
    bool quick = false;
    for (const std::string& a : args) {
        if (a == "--quick") quick = true;
        else if (a.size() > 1 && a[0] == '-') return usage("unknown option '" + a + "'");
        else return usage("verify takes no PATH");
    }
    auto lib = open(location, kov::library::Access::Read);
    if (!lib) return kBadInput;
    int status = kOk;
    // The catalogue first: a damaged one may also list the records wrongly.
    std::vector<kov::library::CatalogueProblem> problems;
    QString error;
    if (!lib->CheckCatalogue(quick, &problems, &error)) {
        std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
        return kBadInput;
    }
    for (const auto& p : problems) {
        std::printf("{\"check\": %s, \"status\": \"problem\", \"detail\": %s}\n",
                    json::string(p.check).c_str(), json::string(p.detail).c_str());
        std::fprintf(stderr, "kovtool library: %s: %s: %s\n",
                     lib->Describe().toLocal8Bit().constData(), p.check.c_str(), p.detail.c_str());
        status = kBadInput;
    }
    std::vector<kov::library::StoredRecord> records;
    if (!lib->Records(&records, &error)) {
        std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
        return kBadInput;
    }
    for (const auto& r : records) {
        const std::string& path = r.open_path();
        std::error_code ec;
        const char* state = "ok";
        if (!std::filesystem::is_regular_file(path, ec)) {
            state = "missing";
        } else {
            const auto hash = kov::Sha256OfFile(path);
            if (!hash || *hash != r.sha256) state = "changed";
        }
        if (std::string(state) != "ok") status = kBadInput;
        std::printf("{\"file\": %s, \"status\": \"%s\", \"sha256\": %s}\n", json::string(path).c_str(),
                    state, json::string(r.sha256).c_str());
    }
    return status;
}

}  // namespace kovtool::library_cmd
