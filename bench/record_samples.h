#pragma once
// The records of the benchmarks: synthesized once, and their video samples in file order, read
// once before a benchmark times anything.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tools/synth/record_synth.h"

namespace kov::bench {

// Writes the record or ends the benchmark naming why (`program`: the benchmark's name).
inline std::string synth_or_exit(const std::string& path, const SynthOptions& o,
                                 const char* program) {
    std::string error;
    if (!synthesize_record(path, o, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::exit(1);
    }
    return path;
}

inline std::vector<std::unique_ptr<MediaSample>> read_samples(const std::string& path) {
    std::vector<std::unique_ptr<MediaSample>> out;
    FileIO file;
    if (!file.open(path)) return out;
    ChunkWalker walker(file);
    ReadContext ctx;
    Chunk c;
    for (;;) {
        const ChunkKind k = walker.next(&c);
        if (k == ChunkKind::End) break;
        if (k == ChunkKind::Info) ctx.apply_info(c.info, c.start);
        if (k == ChunkKind::Video) {
            auto s = read_media_sample(walker, c, ctx);
            if (!s) break;
            out.push_back(std::move(s));
        }
    }
    return out;
}

}  // namespace kov::bench
