#pragma once
// ffprobe and ffmpeg as the independent readers of the AVI files we write.
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov::test {

using ProbeFields = std::map<std::string, std::string>;

// "key=value|key=value" lines (ffprobe's compact output without section names).
inline std::vector<ProbeFields> parse_compact(const std::string& text) {
    std::vector<ProbeFields> rows;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        ProbeFields row;
        size_t p = 0;
        while (p <= line.size()) {
            size_t bar = line.find('|', p);
            if (bar == std::string::npos) bar = line.size();
            const std::string field = line.substr(p, bar - p);
            const size_t eq = field.find('=');
            if (eq != std::string::npos) row[field.substr(0, eq)] = field.substr(eq + 1);
            p = bar + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// One row per stream: index, codec_type, codec_name, codec_tag_string, width, height,
// r_frame_rate, sample_rate, channels, extradata_size, nb_frames, tag:title, ...
inline std::vector<ProbeFields> probe_streams(const std::string& path, std::string* err = nullptr) {
    const RunResult r = run_program({"/usr/bin/ffprobe", "-v", "error", "-show_streams",
                                     "-show_entries", "stream_tags=title", "-of",
                                     "compact=p=0", path});
    if (err) *err = r.err;
    if (r.exit_code != 0) return {};
    return parse_compact(r.out);
}

// One row per packet of a stream: size, flags ("K_" for key frames), pts.
inline std::vector<ProbeFields> probe_packets(const std::string& path, int stream) {
    const RunResult r = run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams",
                                     std::to_string(stream), "-show_entries",
                                     "packet=size,flags,pts", "-of", "compact=p=0", path});
    if (r.exit_code != 0) return {};
    return parse_compact(r.out);
}

// The stream's packets exactly as stored, one after another (ffmpeg's stream copy into a raw
// file). Empty on failure.
inline std::vector<uint8_t> stream_bytes(const std::string& path, const std::string& map,
                                         const std::string& format, const std::string& out) {
    const RunResult r = run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", path, "-map",
                                     map, "-c", "copy", "-f", format, out});
    if (r.exit_code != 0) return {};
    return read_file(out);
}

}  // namespace kov::test
