#pragma once
// One walk of a record file gives everything the exports need: one row per info chunk (time,
// GPS, status) and one per picture (its time, G-sensor bytes, where its payload lies), plus the
// audio chunks. Payloads are passed over, not read.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "engine/record_format.h"

namespace kov {

class FileIO;

// The parts of an RMC sentence that the player reads over: UTC time and date, course.
struct RmcExtras {
    bool has_utc = false;
    CalendarTime utc;  // time and date fields of the sentence (day of week 0)
    bool has_course = false;
    double course = 0;  // degrees from true north
};
// Reads time, date and course of an RMC sentence; nothing for other sentences or damaged
// fields.
RmcExtras parse_rmc_extras(const std::string& gps_text);

struct TripSecond {
    int64_t position = 0;     // info chunk start
    uint32_t timestamp = 0;   // ms of its first picture
    CalendarTime time;        // the recording time (local)
    int32_t frame_rate = 0;
    int32_t status = 0;
    uint8_t picture_size_flag = 0;
    GpsState gps;             // as the player carries it from chunk to chunk
    // This chunk's own sentence gave a position that can be a place (no carried value).
    bool own_fix = false;
    RmcExtras rmc;
};

struct TripPicture {
    int64_t chunk_position = 0;  // chunk start + 4 (the frame position list's entry)
    uint32_t payload_size = 0;
    int64_t timestamp = 0;       // ms, by the frame timestamp rule
    int32_t second = -1;         // index into TripRecord::seconds; -1 before the first info chunk
    bool key = false;
    uint8_t gx = 0, gy = 0, gz = 0;  // raw G-sensor bytes
    int64_t payload_position() const { return chunk_position - 4 + kVideoHeaderSize; }
};

struct TripAudio {
    int64_t payload_position = 0;
    uint32_t timestamp = 0;  // ms of its first sample
};

struct TripRecord {
    std::string path;
    std::vector<TripSecond> seconds;
    std::vector<TripPicture> pictures;
    std::vector<TripAudio> audio;
    bool complete = false;  // false when *stop ended the walk

    // The picture's local time: its info chunk's time plus the picture's distance from the
    // info chunk's timestamp. False before the first info chunk.
    bool picture_time(size_t picture, CalendarTime* out) const;
    // Duration of one picture in ms (1000 / frame rate; 1000 / 30 when the rate is unknown).
    double picture_duration_ms(size_t picture) const;
};

// Walks the whole file from offset 0.
TripRecord read_trip(FileIO& file, const std::atomic<bool>* stop = nullptr);

// A calendar time moved by `ms` milliseconds (Gregorian; day of week recomputed).
CalendarTime add_milliseconds(const CalendarTime& t, int64_t ms);
// Milliseconds since 1970-01-01 00:00 of a calendar time read as UTC (its own zone ignored).
int64_t calendar_to_epoch_ms(const CalendarTime& t);
CalendarTime epoch_ms_to_calendar(int64_t ms);
// "YYYY-MM-DD hh:mm:ss.mmm"
std::string calendar_text_ms(const CalendarTime& t);

}  // namespace kov
