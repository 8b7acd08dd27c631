// kovtool frames FILE: the media samples that forward play reads from a record file, one JSON
// object per line, built by the read thread's own sample code.
#include <cstdio>
#include <string>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/output.h"
#include "tools/kovtool/json.h"

namespace kovtool {
namespace {

int run(const std::vector<std::string>& args);

const Command kFrames{
    "frames", "the media samples of forward play, one JSON object per line",
    "usage: kovtool frames FILE\n"
    "\n"
    "Prints one JSON object per line for every video frame that forward play reads, in file\n"
    "order: chunk_position, info_position (-1 before the first info chunk), timestamp (ms),\n"
    "key (0/1), frame_rate, time (\"YYYY-MM-DD hh:mm:ss\" of the info chunk, null before the\n"
    "first), gsensor ([x, y, z] raw bytes 0-255), speed (knots), latitude, longitude (degrees,\n"
    "-9 without a fix), status, payload_size.\n"
    "Exit status: 0 success, 1 unusable file, 2 usage error.",
    run};
const Registrar kRegister(kFrames);

bool print(const kov::MediaSample& s) {
    return outf(
        "{\"chunk_position\": %lld, \"info_position\": %lld, \"timestamp\": %lld, \"key\": %d, "
        "\"frame_rate\": %d, \"time\": %s, \"gsensor\": [%d, %d, %d], \"speed\": %s, "
        "\"latitude\": %s, \"longitude\": %s, \"status\": %d, \"payload_size\": %u}\n",
        static_cast<long long>(s.chunk_position), static_cast<long long>(s.info_position),
        static_cast<long long>(s.timestamp), int(s.key_frame), int(s.frame_rate),
        s.info_position < 0 ? "null" : json::time_text(s.date_time).c_str(), int(s.gsensor_x),
        int(s.gsensor_y), int(s.gsensor_z), json::number(s.speed).c_str(),
        json::number(s.latitude).c_str(), json::number(s.longitude).c_str(), int(s.status),
        unsigned(s.payload_size));
}

int run(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string err = split_args(args, {}, &files, &options);
    if (!err.empty()) return usage_error(kFrames, err);
    if (files.size() != 1) return usage_error(kFrames, "expects one FILE");

    kov::FileIO file;
    if (!open_record(files[0], file)) return kBadInput;
    // The read thread in forward play without sound.
    // A write that failed ends the walk: main reports it.
    for_each_video_sample(file, [](std::unique_ptr<kov::MediaSample> sample) {
        return print(*sample);
    });
    return kOk;
}

}  // namespace
}  // namespace kovtool
