#pragma once
// A record's video samples in file order, read once before a benchmark times anything.
#include <memory>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"

namespace kov::bench {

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
