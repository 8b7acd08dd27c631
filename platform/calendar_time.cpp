#include "platform/calendar_time.h"

namespace kov {

namespace {

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

CalendarTime AddMinutesToCalendarTime(const CalendarTime& t, int64_t minutes) {
    const int year = static_cast<int16_t>(t.year);
    if (year < -29000 || year > 29000 || t.month < 1 || t.month > 12) return t;
    const int64_t days = DaysFromCivil(year, t.month, t.day);
    int64_t total_minutes = days * 1440 + t.hour * 60 + t.minute + minutes;
    int64_t d = total_minutes >= 0 ? total_minutes / 1440 : -((-total_minutes + 1439) / 1440);
    int64_t rem = total_minutes - d * 1440;
    int64_t y;
    unsigned m, dd;
    CivilFromDays(d, &y, &m, &dd);
    CalendarTime out = t;
    out.year = static_cast<uint16_t>(y);
    out.month = static_cast<uint16_t>(m);
    out.day = static_cast<uint16_t>(dd);
    out.hour = static_cast<uint16_t>(rem / 60);
    out.minute = static_cast<uint16_t>(rem % 60);
    // 1970-01-01 was a Thursday (4).
    out.day_of_week = static_cast<uint16_t>(((d % 7) + 7 + 4) % 7);
    return out;
}

int64_t CalendarSeconds(const CalendarTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace kov
