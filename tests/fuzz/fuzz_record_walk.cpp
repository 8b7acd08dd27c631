// Arbitrary bytes as a record file through every whole-file reader: the open scan, both position
// lists, the G-sensor series, the index, both info chunk searches, the damage walk and the read
// thread's walk into media samples. Nothing may crash, and what they report must lie within the
// file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/file_io.h"
#include "engine/record_check.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tests/fuzz/fuzz_input_file.h"

// A broken promise is a finding: say which, then abort.
#define expect(ok)                                                           \
    do {                                                                     \
        if (!(ok)) {                                                         \
            std::fprintf(stderr, "broken: %s (line %d)\n", #ok, __LINE__);    \
            std::abort();                                                    \
        }                                                                    \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kov::fuzz::InputFile input;
    if (!input.set(data, size)) return 0;
    kov::FileIO file;
    if (!file.open(input.path())) return 0;
    const int64_t length = file.size();
    expect(length == int64_t(size));

    const kov::OpenScan scan = kov::open_scan(file);
    expect(scan.first_info_position < length && scan.last_info_position < length);
    expect(scan.first_info_position == -1 || scan.first_info_position % 2048 == 0);
    expect(scan.last_info_position == -1 || scan.last_info_position % 2048 == 0);

    file.seek(0, 0);
    const kov::RecordIndex index = kov::index_record(file);
    for (uint32_t p : index.info_positions) expect(int64_t(p) + 128 <= length);
    for (uint32_t p : index.video_positions) expect(int64_t(p) + 12 <= length);
    expect(index.x.size() == index.video_positions.size());
    expect(index.x.size() == index.y.size() && index.y.size() == index.z.size());

    file.seek(0, 0);
    expect(kov::list_positions(file, kov::kPositionsInfo) == index.info_positions);
    file.seek(0, 0);
    expect(kov::list_positions(file, kov::kPositionsVideo) == index.video_positions);
    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    file.seek(0, 0);
    kov::get_g_sensor(file, &x, &y, &z, &has_gps);
    expect(x == index.x && y == index.y && z == index.z && has_gps == index.has_gps);

    // The searches from a few places: the ends, the middle and each info chunk found.
    const int64_t probes[] = {-1, 0, 2047, 2048, length / 2, length - 1, length, length + 4096};
    for (int64_t p : probes) {
        const int64_t a = kov::search_info_at_or_before(file, p);
        const int64_t b = kov::search_info_before(file, p);
        expect(a < 0 || (a % 2048 == 0 && a <= p && a < length));
        expect(b < 0 || (b % 2048 == 0 && b < kov::block_of(p) && b < length));
    }
    // An info chunk on a block start is found from its own position (the block at 0 aside,
    // where the search gives up); one inside a block is found by the walk only.
    for (size_t i = 0; i < index.info_positions.size() && i < 8; ++i) {
        const int64_t p = index.info_positions[i];
        if (p % 2048 == 0 && p > 0) expect(kov::search_info_at_or_before(file, p) == p);
    }

    const kov::RecordCheck check = kov::check_record(file);
    expect(check.pictures == int64_t(index.video_positions.size()));
    for (const kov::DamagedStretch& d : check.damaged)
        expect(d.offset >= 0 && d.length > 0 && d.offset + d.length <= length);

    // The read thread's walk: every video chunk read whole into a media sample.
    file.seek(0, 0);
    kov::ChunkWalker walker(file);
    kov::ReadContext ctx;
    kov::Chunk c;
    size_t samples = 0;
    for (;;) {
        const kov::ChunkKind k = walker.next(&c);
        if (k == kov::ChunkKind::End) break;
        if (k == kov::ChunkKind::Info) ctx.apply_info(c.info, c.start);
        if (k == kov::ChunkKind::Video) {
            auto s = kov::read_media_sample(walker, c, ctx);
            if (!s) break;
            expect(s->payload_size == c.video.payload_size);
            ++samples;
        }
    }
    expect(samples == index.video_positions.size());
    return 0;
}
