// kovtool positions FILE --kind info|video: the info chunk or picture positions of a record.
#include <cstdio>
#include <string>

#include "engine/file_io.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

// Prints the file offsets of one chunk kind in a record, one decimal number per line. The command
// object carries run, and run hands the same object back for usage errors, so run is declared
// ahead of both. Arguments are checked before the file is opened.
int run(const std::vector<std::string>& args);

const Command kPositions{
    "positions", "info chunk or picture positions of a record file",
    "usage: kovtool positions FILE --kind info|video\n"
    "\n"
    "Prints one decimal file offset per line: with --kind info the start of every info chunk,\n"
    "with --kind video the position of every picture (its video chunk's start + 4).\n"
    "Exit status: 0 success, 1 unusable file, 2 usage error.",
    run};
const Registrar kRegister(kPositions);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {"--kind"}, &files, &options);
    if (!err.empty()) return usage_error(kPositions, err);
    if (files.size() != 1) return usage_error(kPositions, "expects one FILE");
    // Refuses a missing --kind as well as a repeated one, so options[0] below exists.
    if (options.size() != 1) return usage_error(kPositions, "expects one --kind info|video");
    int kind;
    if (options[0].second == "info")
        kind = kov::kPositionsInfo;
    else if (options[0].second == "video")
        kind = kov::kPositionsVideo;
    else
        return usage_error(kPositions, "--kind must be info or video, not '" + options[0].second + "'");

    kov::FileIO file;
    if (!open_record(files[0], file)) return kBadInput;
    std::string out;
    // A file that yields no positions prints nothing and still ends with kOk.
    for (uint32_t p : kov::list_positions(file, kind)) {
        out += std::to_string(p);
        out += '\n';
    }
    // The qualified name is needed because the local string out hides the function.
    kovtool::out(out);
    return kOk;
}

}  // namespace
}  // namespace kovtool
