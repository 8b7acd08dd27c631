// kovtool check FILE...: the damage report of record files, one JSON line each.
#include <cstdio>
#include <string>

#include "engine/file_io.h"
#include "engine/record_check.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

// Reports the state of each record file as one JSON line and sums the results up in the exit
// status. run() splits the arguments, then opens and walks one file at a time with check_record,
// turns its result into JSON text by hand and prints the line before it goes on to the next file.
// An unreadable file gets a short error line of its own and the loop carries on, while a failed
// print ends the run.
int run(const std::vector<std::string>& args);

const Command kCheck{
    "check", "damage report of record files (JSON lines)",
    "usage: kovtool check FILE...\n"
    "\n"
    "Walks each record file and prints one JSON object per line:\n"
    "  {\"file\": PATH, \"ok\": BOOL, \"seconds\": N, \"pictures\": N,\n"
    "   \"damaged\": [{\"offset\": N, \"length\": N, \"time\": TEXT}], \"cut_at_end\": BOOL,\n"
    "   \"key_pictures\": N, \"last_second\": {..}, \"problems\": [TEXT...]}\n"
    "A damaged stretch is data the walk had to skip: a 2048-byte block without a chunk, or a\n"
    "broken chain of pictures. time is the recording time of the last info chunk before it\n"
    "(null when none). cut_at_end: the file ends inside a chunk. key_pictures: the key\n"
    "pictures found; last_second: {\"pictures\": N, \"frame_rate\": N} of the last info\n"
    "chunk's second (null without one). problems lists what is wrong, in this order:\n"
    "  empty (0 bytes), no_chunk (no chunk of a record at all), damaged, cut_at_end,\n"
    "  no_key_picture, cut_last_second (the last second holds fewer pictures than its frame\n"
    "  rate: the file was cut between two chunks); ok is true when it is empty.\n"
    "A file that cannot be read gets {\"file\": PATH, \"ok\": false, \"error\": TEXT} and a\n"
    "message on stderr.\n"
    "Exit status: 0 every record is whole, 1 a record is damaged, cut or unreadable,\n"
    "2 usage error.",
    run};
// Copies kCheck into the list behind commands(). The copy is shallow, so the texts must live as
// long as the program, as string literals do.
const Registrar kRegister(kCheck);

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {}, &files, &options);
    if (!err.empty()) return usage_error(kCheck, err);
    if (files.empty()) return usage_error(kCheck, "expects at least one FILE");

    // Only ever goes from kOk to kBadInput, so a whole file cannot hide an earlier damaged one:
    // whole, damaged, whole ends with 1.
    int status = kOk;
    for (const std::string& path : files) {
        kov::FileIO file;
        if (!open_record(path, file)) {
            outf("{\"file\": %s, \"ok\": false, \"error\": \"cannot be read\"}\n",
                        json::string(path).c_str());
            status = kBadInput;
            continue;
        }
        const kov::RecordCheck r = kov::check_record(file);
        std::string damaged = "[";
        for (size_t i = 0; i < r.damaged.size(); ++i) {
            const kov::DamagedStretch& d = r.damaged[i];
            if (i) damaged += ", ";
            // The time is put in without quotes, because it may be a bare null; packed_time_text
            // has to bring the quotes of a real time itself.
            damaged += "{\"offset\": " + std::to_string(d.offset) +
                       ", \"length\": " + std::to_string(d.length) +
                       ", \"time\": " + json::packed_time_text(d.time) + "}";
        }
        damaged += "]";
        std::string problems = "[";
        // A size above 1 means that something follows the opening bracket, so the first entry gets
        // no comma: two problems give ["damaged", "cut_at_end"], none gives [].
        for (const std::string& p : r.problems())
            problems += (problems.size() > 1 ? ", " : "") + json::string(p);
        problems += "]";
        // A negative frame rate marks a record without an info chunk and prints null; a rate of 0
        // still prints the object.
        const std::string last_second =
            r.last_second_frame_rate < 0
                ? std::string("null")
                : "{\"pictures\": " + std::to_string(r.last_second_pictures) +
                      ", \"frame_rate\": " + std::to_string(r.last_second_frame_rate) + "}";
        // The casts make the counts fit %lld whatever their own type, and the temporary strings
        // behind c_str() live until outf returns.
        if (!outf("{\"file\": %s, \"ok\": %s, \"seconds\": %lld, \"pictures\": %lld, "
                  "\"damaged\": %s, \"cut_at_end\": %s, \"key_pictures\": %lld, "
                  "\"last_second\": %s, \"problems\": %s}\n",
                  json::string(path).c_str(), r.ok() ? "true" : "false", (long long)r.seconds,
                  (long long)r.pictures, damaged.c_str(), r.cut_at_end ? "true" : "false",
                  (long long)r.key_pictures, last_second.c_str(), problems.c_str()))
            return kBadInput;  // main says why
        if (!r.ok()) status = kBadInput;
    }
    return status;
}

}  // namespace
}  // namespace kovtool
