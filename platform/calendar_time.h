#pragma once
// A calendar time as the recorder writes it, and the arithmetic on it that displays need.
#include <cstdint>

namespace kov {

// Calendar time, the 8 x 16-bit layout (year, month, day of week, day, hour, minute, second, ms).
struct CalendarTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day_of_week = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// A calendar time moved by `minutes` (Gregorian arithmetic); returned unchanged when its year lies
// outside -29000..29000 or its month outside 1..12.
CalendarTime AddMinutesToCalendarTime(const CalendarTime& t, int64_t minutes);

// Seconds since 1970-01-01 00:00:00 of the same clock (milliseconds left out).
int64_t CalendarSeconds(const CalendarTime& t);

}  // namespace kov
