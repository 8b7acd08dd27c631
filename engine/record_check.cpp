#include "engine/record_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_format.h"

namespace kov {

namespace {

// The bytes [from, to) are one repeated byte (padding).
bool uniform(FileIO& file, int64_t from, int64_t to) {
    if (to <= from) return true;
    std::vector<uint8_t> buf(size_t(to - from));
    if (!file.seek(0, from)) return false;
    const uint32_t got = file.read(buf.data(), uint32_t(buf.size()));
    if (got == 0) return true;
    return std::all_of(buf.begin(), buf.begin() + got, [&](uint8_t b) { return b == buf[0]; });
}

}  // namespace

std::vector<std::string> RecordCheck::problems() const {
    std::vector<std::string> p;
    if (file_size == 0) return {"empty"};
    if (chunks == 0) p.emplace_back("no_chunk");
    if (!damaged.empty()) p.emplace_back("damaged");
    if (cut_at_end) p.emplace_back("cut_at_end");
    if (chunks > 0 && key_pictures == 0) p.emplace_back("no_key_picture");
    if (last_second_short()) p.emplace_back("cut_last_second");
    return p;
}

RecordCheck check_record(FileIO& file) {
    RecordCheck r;
    const int64_t size = file.size();
    r.file_size = size;
    file.seek(0, 0);
    ChunkWalker walker(file);

    bool have_first = false;
    int64_t first_ts = 0, last_end = 0;
    int64_t info_ts = 0, step = 0, frame_ts = 0;
    PackedDateTime last_time = 0;

    // The run of skipped steps being looked at.
    bool in_skip = false, skip_is_damage = false;
    DamagedStretch skip;
    auto close_skip = [&](int64_t found_at) {
        if (in_skip && skip_is_damage) {
            skip.length = std::min(found_at, size) - skip.offset;
            r.damaged.push_back(skip);
        }
        in_skip = false;
    };

    Chunk c;
    for (;;) {
        const ChunkKind kind = walker.next(&c);
        if (kind == ChunkKind::End) {
            const int64_t at = c.start;
            close_skip(at);
            // Bytes left that form no whole chunk: the end of the file was cut off, unless they
            // are padding too short to hold a magic.
            if (at < size && !(size - at < 4 && uniform(file, at, size))) r.cut_at_end = true;
            break;
        }
        if (kind == ChunkKind::Unknown) {
            const int64_t to = next_block(c.start);
            // The walk's position is saved around the look at the skipped bytes.
            const int64_t resume = file.position();
            const bool damage = c.start % kBlockSize == 0 || !uniform(file, c.start, std::min(to, size));
            file.seek(0, resume);
            if (!in_skip) {
                in_skip = true;
                skip_is_damage = false;
            }
            // The stretch begins at its first damaged step: padding before it is the layout.
            if (damage && !skip_is_damage) {
                skip_is_damage = true;
                skip = DamagedStretch{c.start, 0, last_time};
            }
            continue;
        }
        close_skip(c.start);
        ++r.chunks;
        if (kind == ChunkKind::Info) {
            r.last_second_pictures = 0;
            r.last_second_frame_rate = c.info.frame_rate;
            last_time = c.info.packed();
            info_ts = c.info.timestamp;
            frame_ts = info_ts;
            step = frame_step_ms(c.info.frame_rate);
            if (!have_first) {
                have_first = true;
                first_ts = info_ts;
            }
        } else if (kind == ChunkKind::Video) {
            ++r.pictures;
            if (c.video.key) ++r.key_pictures;
            if (r.last_second_pictures >= 0) ++r.last_second_pictures;
            last_end = frame_ts + step;
            frame_ts += step;
        }
    }
    if (have_first && r.pictures > 0 && last_end > first_ts)
        r.seconds = static_cast<int64_t>(std::llround(double(last_end - first_ts) / 1000.0));
    return r;
}

}  // namespace kov
