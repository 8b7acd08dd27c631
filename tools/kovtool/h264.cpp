// kovtool h264 FILE OUT: the record's video as a raw H.264 stream (every video chunk's payload
// in file order), for playing the same pictures in other players.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

int run(const std::vector<std::string>& args);

const Command kH264{
    "h264", "the record's video as a raw H.264 stream",
    "usage: kovtool h264 FILE OUT\n"
    "\n"
    "Writes the payload of every video chunk that forward play reads, in file order, to OUT\n"
    "(an H.264 Annex B stream, as the recorder stored it; \"-\" writes to standard output), and\n"
    "prints {\"frames\": N, \"bytes\": B}.\n"
    "Exit status: 0 success, 1 unusable file or OUT not writable, 2 usage error.",
    run};
const Registrar kRegister(kH264);

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f && f != stdout) std::fclose(f);
    }
};

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {}, &files, &options);
    if (!err.empty()) return usage_error(kH264, err);
    if (files.size() != 2) return usage_error(kH264, "expects FILE and OUT");

    kov::FileIO file;
    if (!open_record(files[0], file)) return kBadInput;
    const bool to_stdout = files[1] == "-";
    std::unique_ptr<std::FILE, FileCloser> out(to_stdout ? stdout
                                                          : std::fopen(files[1].c_str(), "wb"));
    if (!out) return input_error(files[1], "cannot be written");

    long long frames = 0, bytes = 0;
    bool write_failed = false;
    for_each_video_sample(file, [&](std::unique_ptr<kov::MediaSample> sample) {
        if (std::fwrite(sample->payload.data(), 1, sample->payload_size, out.get()) !=
            sample->payload_size) {
            write_failed = true;
            return false;
        }
        ++frames;
        bytes += sample->payload_size;
        return true;
    });
    if (write_failed) return input_error(files[1], "write failed");
    if (std::fflush(out.get()) != 0) return input_error(files[1], "write failed");
    std::fprintf(to_stdout ? stderr : stdout, "{\"frames\": %lld, \"bytes\": %lld}\n", frames, bytes);
    return kOk;
}

}  // namespace
}  // namespace kovtool
