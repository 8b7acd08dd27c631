#pragma once
// The pictures of one or more records on one continuous clock (each record starts where the
// one before ended), and the --from / --to range on it.
#include <cstdint>
#include <string>
#include <vector>

#include "trip/trip_reader.h"

namespace kov {

// A range end: seconds from the start of the first record, or a recording time of day.
struct ClipTime {
    enum Kind { None, Seconds, TimeOfDay, Picture } kind = None;
    // Seconds: ms from the start; TimeOfDay: ms since midnight; Picture: an index into the
    // joined pictures (the window's in and out marks).
    int64_t ms = 0;
};
// "75", "12.5" (seconds) or "hh:mm:ss" (a record time). False for anything else.
bool parse_clip_time(const std::string& text, ClipTime* out);

struct ClipPicture {
    size_t record = 0;
    size_t picture = 0;
    int64_t ms = 0;          // on the joined clock, the first picture at 0
    int64_t duration = 0;    // ms until the next picture (the frame step for a record's last)
    bool key = false;
    bool has_time = false;
    int64_t local_ms = 0;    // recording time as ms since 1970 (read as UTC), when has_time
};

struct ClipTimeline {
    std::vector<ClipPicture> pictures;
    std::vector<int64_t> record_offset;  // added to a record's timestamps to reach the clock
};
ClipTimeline build_clip_timeline(const std::vector<TripRecord>& trips);

struct ClipRange {
    size_t begin = 0;      // first picture shown
    size_t end = 0;        // one past the last
    size_t key_begin = 0;  // the key frame at or before begin (where decoding starts)
    bool empty() const { return begin >= end; }
};
// The pictures from `from` (inclusive) to `to` (exclusive). A time of day is looked for from
// the first record's date on (the next day when it lies before the first picture's time).
ClipRange resolve_clip_range(const ClipTimeline& timeline, const ClipTime& from,
                             const ClipTime& to);

}  // namespace kov
