/*
 * Turns a list of records into one array of pictures on a shared millisecond clock, and turns two
 * range ends into indexes in that array. parse_clip_time makes a range end from text,
 * build_clip_timeline lays the records end to end, and resolve_clip_range looks both ends up with
 * first_at_or_after and then moves the start to suit the key frames. Nothing is kept between
 * calls, so the indexes in a ClipRange hold only for the timeline they were resolved against.
 */
#include "trip/clip_timeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kov {

bool parse_clip_time(const std::string& text, ClipTime* out) {
    if (text.empty()) return false;
    // A colon selects the clock form, which must have two digits in each group: "7:05:00" fails on
    // its length. *out is written only once the whole text has passed.
    if (text.find(':') != std::string::npos) {
        int h = 0, m = 0, s = 0;
        if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
        for (size_t i : {0, 1, 3, 4, 6, 7})
            if (text[i] < '0' || text[i] > '9') return false;
        h = (text[0] - '0') * 10 + (text[1] - '0');
        m = (text[3] - '0') * 10 + (text[4] - '0');
        s = (text[6] - '0') * 10 + (text[7] - '0');
        if (h > 23 || m > 59 || s > 59) return false;
        out->kind = ClipTime::TimeOfDay;
        out->ms = ((int64_t(h) * 60 + m) * 60 + s) * 1000;
        return true;
    }
    // Letting through digits and dots alone keeps out what strtod would otherwise accept: signs,
    // exponents, hex, "inf", "nan" and leading spaces.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end check rejects "1.2.3", where strtod stops at the second dot, and ".", where it
    // converts nothing. The upper limit keeps the product with 1000 far inside int64_t.
    if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > 1e9) return false;
    out->kind = ClipTime::Seconds;
    out->ms = std::llround(v * 1000.0);
    return true;
}

ClipTimeline build_clip_timeline(const std::vector<TripRecord>& trips) {
    ClipTimeline tl;
    int64_t clock = 0;  // where the next record starts
    for (size_t r = 0; r < trips.size(); ++r) {
        const TripRecord& t = trips[r];
        if (t.pictures.empty()) {
            // A record without pictures still gets an entry, so record_offset stays indexed by
            // record number. The clock does not move.
            tl.record_offset.push_back(clock);
            continue;
        }
        // Example: a first record with timestamps 1000 and 1033 gets offset -1000 and lands on 0
        // and 33. With a last step of 33 the clock becomes 66, so a next record starting at 5000
        // gets offset -4934.
        const int64_t offset = clock - t.pictures.front().timestamp;
        tl.record_offset.push_back(offset);
        for (size_t i = 0; i < t.pictures.size(); ++i) {
            ClipPicture p;
            p.record = r;
            p.picture = i;
            p.ms = t.pictures[i].timestamp + offset;
            p.key = t.pictures[i].key;
            CalendarTime ct;
            if (t.picture_time(i, &ct)) {
                p.has_time = true;
                p.local_ms = calendar_to_epoch_ms(ct);
            }
            const int64_t step = std::llround(t.picture_duration_ms(i));
            // Equal or backward timestamps would give a duration of zero or less, so it is held at
            // 1 ms or more.
            p.duration = i + 1 < t.pictures.size()
                             ? std::max<int64_t>(1, t.pictures[i + 1].timestamp - t.pictures[i].timestamp)
                             : step;
            tl.pictures.push_back(p);
        }
        // Timestamps that go backwards inside a record (damage) must not make the clock run
        // backwards: the next record starts after the latest picture.
        int64_t latest = clock;
        // This record's pictures are the last ones pushed, so the size difference is the index of
        // its first one.
        for (size_t i = tl.pictures.size() - t.pictures.size(); i < tl.pictures.size(); ++i)
            latest = std::max(latest, tl.pictures[i].ms + tl.pictures[i].duration);
        clock = latest;
    }
    return tl;
}

namespace {

// The first picture at or after `at` on the timeline's clock or in recording time.
size_t first_at_or_after(const ClipTimeline& tl, const ClipTime& at, size_t none) {
    if (at.kind == ClipTime::None) return none;
    const auto& pics = tl.pictures;
    // An index equal to the picture count is allowed, as it is a valid exclusive end.
    if (at.kind == ClipTime::Picture)
        return size_t(std::clamp<int64_t>(at.ms, 0, int64_t(pics.size())));
    if (at.kind == ClipTime::Seconds) {
        for (size_t i = 0; i < pics.size(); ++i)
            if (pics[i].ms >= at.ms) return i;
        return pics.size();
    }
    // A time of day carries no date, so the date comes from the first picture that has a recording
    // time. If there is none, the result is the picture count, which as a start makes the range
    // empty.
    int64_t first_local = 0;
    bool found = false;
    for (const ClipPicture& p : pics)
        if (p.has_time) {
            first_local = p.local_ms;
            found = true;
            break;
        }
    if (!found) return pics.size();
    // The double remainder rounds down to midnight for times before 1970 too: -1000 gives a
    // remainder of 86399000 and so a day start of -86400000.
    const int64_t day = first_local - ((first_local % 86400000) + 86400000) % 86400000;
    // Before the first picture's second: the same time on the next day.
    const int64_t first_second = (first_local - day) / 1000 * 1000;
    int64_t target = day + at.ms;
    // With a first picture at 23:50:00.400, a request for 00:05:00 moves to the next day. A
    // request for 23:50:00 does not, because the comparison uses the whole second, and it finds
    // that first picture.
    if (at.ms < first_second) target += 86400000;
    for (size_t i = 0; i < pics.size(); ++i)
        if (pics[i].has_time && pics[i].local_ms >= target) return i;
    return pics.size();
}

}  // namespace

ClipRange resolve_clip_range(const ClipTimeline& tl, const ClipTime& from, const ClipTime& to) {
    ClipRange r;
    r.begin = first_at_or_after(tl, from, 0);
    r.end = first_at_or_after(tl, to, tl.pictures.size());
    // Reversed, equal or unmatched ends all come back as the same all-zero range. Past this point
    // begin is below the picture count, so the indexing below stays in bounds.
    if (r.begin >= r.end) {
        r.begin = r.end = r.key_begin = 0;
        return r;
    }
    // The walk runs over joined indexes, so it may end in an earlier record than begin.
    r.key_begin = r.begin;
    while (r.key_begin > 0 && !tl.pictures[r.key_begin].key) --r.key_begin;
    if (!tl.pictures[r.key_begin].key) {
        // No key frame before: the first one inside the range.
        size_t k = r.begin;
        while (k < r.end && !tl.pictures[k].key) ++k;
        if (k >= r.end) {
            r.begin = r.end = r.key_begin = 0;
            return r;
        }
        // With the first key frame at 5 and a range of 3 to 10, the range becomes 5 to 10. Here
        // begin moves forward as well, since nothing before the key frame gives decoding a place
        // to start.
        r.key_begin = r.begin = k;
    }
    return r;
}

}  // namespace kov
