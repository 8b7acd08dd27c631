// kovtool backup [--avi] --out DIR FILE...: the data backup's copy worker, or the AVI converter,
// without a dialog; one JSON line per record.
#include <cstdio>
#include <filesystem>
#include <string>

#include "features/output/avi_converter.h"
#include "features/output/record_copy.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

// Copies records into a folder or converts them to AVI, then reports each outcome as a JSON line.
// run reads its arguments itself, checks the folder and hands the whole file list to one of two
// workers with the same result type; the lines are printed only after that worker has returned. A
// failed record does not cut the report short, but it makes the exit status 1 through AllWritten.
int run(const std::vector<std::string>& args);

const Command kBackup{
    "backup", "copy record files into a folder, or convert them to AVI files",
    "usage: kovtool backup [--avi] --out DIR FILE...\n"
    "\n"
    "Copies each record FILE into DIR under its own name (replacing a file of that name), or\n"
    "with --avi converts it into DIR/NAME.avi as the AVI backup does. Prints one JSON object\n"
    "per record, in order:\n"
    "  {\"source\": PATH, \"dest\": PATH, \"ok\": BOOL, \"error\": TEXT}\n"
    "Exit status: 0 when every record was written, 1 otherwise, 2 usage error.",
    run};
const Registrar kRegister(kBackup);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--out"}, &files, &options, {"--avi"});
    if (!err.empty()) return usage_error(kBackup, err);
    std::string out;
    for (const auto& [name, value] : options)
        if (name == "--out") out = value;
    const bool avi = has_flag(options, "--avi");
    if (out.empty()) return usage_error(kBackup, "no --out folder given");
    if (files.empty()) return usage_error(kBackup, "no record file given");
    std::error_code ec;
    if (!std::filesystem::is_directory(out, ec)) return input_error(out, "no such folder");
    while (out.size() > 1 && out.back() == '/') out.pop_back();

    const std::vector<kov::BackupOutcome> outcomes =
        avi ? kov::ConvertRecordsToAvi(files, out, {}) : kov::CopyRecords(files, out, {});
    for (const kov::BackupOutcome& o : outcomes)
        outf("{\"source\": %s, \"dest\": %s, \"ok\": %s, \"error\": %s}\n",
                    json::string(o.source).c_str(), json::string(o.dest).c_str(), o.ok ? "true" : "false",
                    json::string(o.error).c_str());
    return kov::AllWritten(outcomes) ? kOk : kBadInput;
}

}  // namespace
}  // namespace kovtool
