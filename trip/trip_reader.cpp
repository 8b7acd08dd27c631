/*
 * Turns the chunks of a record, in file order, into the rows of a TripRecord, and converts between
 * calendar times and milliseconds since 1970. read_trip carries state from chunk to chunk: each
 * info chunk sets the timestamp and frame rate from which the pictures after it are timed, and its
 * GPS text updates a running position. Pictures refer to their info row by index, which
 * picture_time and picture_duration_ms follow to get a local time or a length.
 */
#include "trip/trip_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/file_io.h"
#include "engine/gps_position.h"

namespace kov {

namespace {

// Relaxed order is enough, as the flag guards no other data here. A null pointer means the walk
// cannot be stopped.
bool stop_asked(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Drops the checksum from '*' on; without a '*' the whole text is kept. Empty fields stay in the
// list, so that the field numbers hold: "$GPRMC,,A" gives "$GPRMC", "" and "A".
std::vector<std::string> split_fields(const std::string& text) {
    std::string body = text.substr(0, text.find('*'));
    std::vector<std::string> fields;
    size_t from = 0;
    while (true) {
        const size_t comma = body.find(',', from);
        fields.push_back(body.substr(from, comma == std::string::npos ? std::string::npos
                                                                      : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return fields;
}

// Reads exactly n decimal digits starting at `at`. *out is written only on success, and a string
// that is too short fails before it is indexed.
bool digits(const std::string& s, size_t at, size_t n, int* out) {
    if (s.size() < at + n) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

}  // namespace

// The type is compared from the fourth character on, so the two talker letters may differ: $GPRMC
// and $GNRMC are both read. The UTC time and the course are judged separately, and either may be
// present without the other.
RmcExtras parse_rmc_extras(const std::string& text) {
    RmcExtras r;
    if (text.size() < 6 || text[0] != '$' || text.compare(3, 3, "RMC") != 0) return r;
    const std::vector<std::string> f = split_fields(text);
    // Field 1 is the time as hhmmss with optional decimals and field 9 the date as ddmmyy, so at
    // least ten fields are needed.
    if (f.size() > 9) {
        int hh, mm, ss, dd, mo, yy;
        const std::string& t = f[1];
        const std::string& d = f[9];
        if (digits(t, 0, 2, &hh) && digits(t, 2, 2, &mm) && digits(t, 4, 2, &ss) &&
            digits(d, 0, 2, &dd) && digits(d, 2, 2, &mo) && digits(d, 4, 2, &yy) && hh < 24 &&
            mm < 60 && ss < 61 && mo >= 1 && mo <= 12 && dd >= 1 && dd <= 31) {
            int ms = 0;
            if (t.size() > 7 && t[6] == '.') {
                // Fractions of a second: the first three digits.
                int scale = 100;
                // The scale falls from 100 to 10 to 1: ".5" gives 500 ms and ".1234" gives 123 ms.
                for (size_t i = 7; i < t.size() && i < 10 && t[i] >= '0' && t[i] <= '9'; ++i) {
                    ms += (t[i] - '0') * scale;
                    scale /= 10;
                }
            }
            // The sentence has a two-digit year, placed in 2000 to 2099.
            r.utc = CalendarTime{uint16_t(2000 + yy), uint16_t(mo), 0, uint16_t(dd),
                                 uint16_t(hh), uint16_t(mm), uint16_t(ss), uint16_t(ms)};
            r.has_utc = true;
        }
    }
    if (f.size() > 8 && !f[8].empty()) {
        char* end = nullptr;
        const double c = std::strtod(f[8].c_str(), &end);
        // The number must fill the whole field, so one with trailing characters is refused.
        if (end && *end == '\0' && std::isfinite(c) && c >= 0 && c <= 360) {
            r.course = c;
            r.has_course = true;
        }
    }
    return r;
}

TripRecord read_trip(FileIO& file, const std::atomic<bool>* stop) {
    TripRecord trip;
    trip.path = file.path();
    if (!file.seek(0, 0)) return trip;
    const int64_t size = file.size();
    // A picture takes at least its 16-byte header; recordings hold far more bytes per picture,
    // so a guess from the size saves most of the growing (capped for huge files).
    trip.pictures.reserve(size_t(std::min<int64_t>(size / 2048, 1 << 20)));
    ChunkWalker walker(file);
    Chunk chunk;
    int64_t next_timestamp = 0;
    int32_t frame_rate = 0;
    GpsState gps;
    // The flag is tested before each chunk; a stopped walk returns the rows gathered so far.
    while (file.position() < size && !stop_asked(stop)) {
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) break;
        if (kind == ChunkKind::Info) {
            TripSecond s;
            s.position = chunk.start;
            s.timestamp = chunk.info.timestamp;
            s.time = chunk.info.time();
            s.frame_rate = chunk.info.frame_rate;
            s.status = chunk.info.status;
            s.picture_size_flag = chunk.info.picture_size_flag;
            // `gps` lives outside the loop, so it goes from one chunk to the next.
            parse_gps(chunk.info.gps_text, &gps);
            s.gps = gps;
            // The chunk's own sentence, parsed alone: a value it did not set stays NaN.
            GpsState own{std::nan(""), std::nan(""), 0};
            parse_gps(chunk.info.gps_text, &own);
            s.own_fix = is_position_fix(own.latitude, own.longitude, false);
            s.rmc = parse_rmc_extras(chunk.info.gps_text);
            trip.seconds.push_back(s);
            // The first picture after this chunk gets exactly this timestamp; each later one adds
            // a frame step.
            next_timestamp = chunk.info.timestamp;
            frame_rate = chunk.info.frame_rate;
        } else if (kind == ChunkKind::Video) {
            TripPicture p;
            p.chunk_position = chunk.start + 4;
            p.payload_size = chunk.video.payload_size;
            p.timestamp = next_timestamp;
            // Index of the latest info row, or -1 when none has come yet.
            p.second = int32_t(trip.seconds.size()) - 1;
            p.key = chunk.video.key;
            p.gx = chunk.video.gx;
            p.gy = chunk.video.gy;
            p.gz = chunk.video.gz;
            trip.pictures.push_back(p);
            next_timestamp += frame_step_ms(frame_rate);
        } else if (kind == ChunkKind::Audio) {
            trip.audio.push_back(TripAudio{chunk.start + kAudioHeaderSize, chunk.audio.timestamp});
        }
    }
    // An End chunk before the file's size is reached also counts as complete; only a stop makes
    // this false.
    trip.complete = !stop_asked(stop);
    return trip;
}

// Example: an info chunk at 12:00:00.000 with timestamp 5000 puts a picture with timestamp 5040 at
// 12:00:00.040.
bool TripRecord::picture_time(size_t i, CalendarTime* out) const {
    if (i >= pictures.size() || pictures[i].second < 0) return false;
    const TripSecond& s = seconds[size_t(pictures[i].second)];
    *out = add_milliseconds(s.time, pictures[i].timestamp - int64_t(s.timestamp));
    return true;
}

// An index out of range, or a picture before the first info chunk, leaves the rate at 0 and gets
// the default of about 33.3 ms. A rate of 25 gives 40 ms.
double TripRecord::picture_duration_ms(size_t i) const {
    int32_t rate = 0;
    if (i < pictures.size() && pictures[i].second >= 0)
        rate = seconds[size_t(pictures[i].second)].frame_rate;
    return 1000.0 / (rate > 0 ? rate : 30);
}

// Whole days come from the date and the time of day is added: 1970-01-02 00:00:01.500 gives
// 86,401,500. The date must be a real one, as the conversion to days does not check it.
int64_t calendar_to_epoch_ms(const CalendarTime& t) {
    using namespace std::chrono;
    const sys_days day = year_month_day{year{t.year}, month{t.month}, std::chrono::day{t.day}};
    return int64_t(day.time_since_epoch().count()) * 86400000 +
           ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
}

CalendarTime epoch_ms_to_calendar(int64_t ms) {
    using namespace std::chrono;
    // Rounds down for negative values too, where plain division would round towards zero. For -1
    // ms the day is -1 and the rest 86,399,999, which is 23:59:59.999 on 1969-12-31.
    const int64_t day_count = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t rest = ms - day_count * 86400000;
    const sys_days day{days{day_count}};
    const year_month_day ymd{day};
    CalendarTime c;
    c.year = uint16_t(int(ymd.year()));
    c.month = uint16_t(unsigned(ymd.month()));
    c.day = uint16_t(unsigned(ymd.day()));
    // c_encoding counts from Sunday as 0 to Saturday as 6.
    c.day_of_week = uint16_t(weekday{day}.c_encoding());
    c.hour = uint16_t(rest / 3600000);
    rest %= 3600000;
    c.minute = uint16_t(rest / 60000);
    rest %= 60000;
    c.second = uint16_t(rest / 1000);
    c.milliseconds = uint16_t(rest % 1000);
    return c;
}

CalendarTime add_milliseconds(const CalendarTime& t, int64_t ms) {
    // A month or day out of range has no place on the calendar, so such a time is returned
    // unchanged.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return t;
    return epoch_ms_to_calendar(calendar_to_epoch_ms(t) + ms);
}

std::string calendar_text_ms(const CalendarTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned(t.year),
                  unsigned(t.month), unsigned(t.day), unsigned(t.hour), unsigned(t.minute),
                  unsigned(t.second), unsigned(t.milliseconds % 1000));
    return buf;
}

}  // namespace kov
