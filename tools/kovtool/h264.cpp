// kovtool h264 FILE OUT: the record's video as a raw H.264 stream (every video chunk's payload
// in file order), for playing the same pictures in other players.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"
#include "trip/output_file.h"

namespace kovtool {
namespace {

// Declared ahead because kH264 stores its address and the body reports usage errors through kH264.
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

// Copies the payloads straight from the record walk to the output, without decoding. Write errors
// stop the walk and are reported after it, once the output file is closed.
int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    // No option takes a value here, so split_args refuses whatever starts with a dash. A lone "-"
    // still passes as a positional argument, which standard output relies on.
    const std::string err = split_args(args, {}, &files, &options);
    if (!err.empty()) return usage_error(kH264, err);
    if (files.size() != 2) return usage_error(kH264, "expects FILE and OUT");

    kov::FileIO file;
    // open_record has already printed the reason.
    if (!open_record(files[0], file)) return kBadInput;
    const bool to_stdout = files[1] == "-";
    // A file is written under a temporary name and renamed once whole.
    kov::OutputFile target;
    std::string why;
    if (!to_stdout) {
        why = kov::check_output_path(files[1], {files[0]});
        // create runs only when the path check had no objection; either one leaves its reason in
        // why.
        if (!why.empty() || !target.create(files[1], &why)) {
            // The messages name the file first; here it is named once.
            if (why.rfind(files[1] + ": ", 0) == 0) why.erase(0, files[1].size() + 2);
            // With OUT "a.264" the text "a.264: X" loses 5 + 2 = 7 characters and leaves "X", as
            // input_error prints the name itself.
            return input_error(files[1], "cannot be written: " + why);
        }
    }
    // Binary mode keeps the stream byte for byte. Only a file opened here is closed below;
    // standard output is left to finish_output.
    std::FILE* out = to_stdout ? stdout : std::fopen(target.temp_path().c_str(), "wb");
    if (!out) return input_error(files[1], std::string("cannot be written: ") + std::strerror(errno));

    long long frames = 0, bytes = 0;
    int failure = 0;
    for_each_video_sample(file, [&](std::unique_ptr<kov::MediaSample> sample) {
        // Cleared so that a failed write cannot be blamed on an error left over from an earlier
        // call.
        errno = 0;
        const char* data = reinterpret_cast<const char*>(sample->payload.data());
        if (to_stdout) {
            // out() keeps the reason of a failure itself, so stopping the walk is enough.
            if (!kovtool::out(std::string_view(data, sample->payload_size))) return false;
        } else if (std::fwrite(data, 1, sample->payload_size, out) != sample->payload_size) {
            // A short write need not set errno; EIO then stands in, because 0 would read as
            // success below.
            failure = errno ? errno : EIO;
            return false;
        }
        // Counted only after the whole payload was accepted.
        ++frames;
        bytes += sample->payload_size;
        return true;
    });
    if (to_stdout && !output_ok()) return kBadInput;  // main says why
    errno = 0;
    // fclose writes out what is still buffered, so a full disk may show up only here. It runs
    // before failure is tested, so the file is closed in either case and an earlier reason is
    // kept.
    if (!to_stdout && std::fclose(out) != 0 && !failure) failure = errno ? errno : EIO;
    // Returns before commit, so an incomplete stream is not renamed to OUT.
    if (failure) return input_error(files[1], std::string("write failed: ") + std::strerror(failure));
    if (!to_stdout && !target.commit(&why)) {
        std::fprintf(stderr, "kovtool: %s\n", why.c_str());
        return kBadInput;
    }
    // When standard output carries the video, the summary goes to stderr so that it does not end
    // up in the stream.
    if (to_stdout)
        std::fprintf(stderr, "{\"frames\": %lld, \"bytes\": %lld}\n", frames, bytes);
    else
        outf("{\"frames\": %lld, \"bytes\": %lld}\n", frames, bytes);
    return kOk;
}

}  // namespace
}  // namespace kovtool
