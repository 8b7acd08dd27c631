// Arbitrary bytes as the GPS text of an info chunk (and as a whole info chunk): the parser takes
// whatever it reads, never reads past the 85-byte field, and its results stay numbers of the
// kinds it can produce.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gps_position.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The field exactly as large as the text given (up to 85), so that ASan sees a read past it.
    const size_t n = std::min<size_t>(size, kov::kGpsTextSize);
    std::vector<char> field(data, data + n);
    kov::GpsState state;
    state.latitude = 1.5;
    state.longitude = 2.5;
    state.speed = 3.5;
    kov::parse_gps(field.data(), field.size(), &state);

    // The same bytes inside an info chunk, with its date fields and everything else.
    uint8_t chunk[128] = {};
    std::memcpy(chunk, data, std::min<size_t>(size, sizeof chunk));
    const uint32_t magic = kov::kInfoMagic;
    std::memcpy(chunk, &magic, 4);
    kov::InfoChunk info;
    if (!kov::parse_info_chunk(chunk, &info)) std::abort();
    if (info.gps_text.size() > kov::kGpsTextSize) std::abort();
    kov::parse_gps(info.gps_text, &state);
    kov::CalendarTime t;
    kov::packed_to_calendar(info.packed(), &t);
    if (size >= 8) {
        uint64_t packed = 0;
        std::memcpy(&packed, data, 8);
        kov::packed_to_calendar(packed, &t);
    }
    (void)info.time();

    // What the reader hands on is a fix or the no-position marker, never an impossible place.
    kov::ReadContext ctx;
    ctx.gps = state;
    kov::VideoChunkHeader h;
    const auto sample = kov::make_media_sample(h, 0, ctx);
    if (sample && !kov::is_position_fix(sample->latitude, sample->longitude) &&
        !(sample->latitude == kov::kNoPosition && sample->longitude == kov::kNoPosition))
        std::abort();
    return 0;
}
