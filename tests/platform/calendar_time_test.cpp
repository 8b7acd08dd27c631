#include "platform/calendar_time.h"

#include <gtest/gtest.h>

namespace kov {
namespace {

TEST(AddMinutesToCalendarTime, GregorianCarriesAndRange) {
    struct Case {
        CalendarTime in;
        int64_t minutes;
        CalendarTime want;
    } cases[] = {
        {{2012, 2, 0, 28, 23, 59, 30, 0}, 1, {2012, 2, 3, 29, 0, 0, 30, 0}},  // leap day
        {{2013, 2, 0, 28, 23, 59, 0, 0}, 1, {2013, 3, 5, 1, 0, 0, 0, 0}},
        {{2013, 1, 0, 1, 0, 10, 0, 0}, -20, {2012, 12, 1, 31, 23, 50, 0, 0}},
        {{2000, 3, 0, 1, 0, 0, 0, 0}, -1, {2000, 2, 2, 29, 23, 59, 0, 0}},  // 2000 is a leap year
        {{2100, 3, 0, 1, 0, 0, 0, 0}, -1, {2100, 2, 0, 28, 23, 59, 0, 0}},  // 2100 is not
        {{2026, 13, 0, 1, 0, 0, 0, 0}, 60, {2026, 13, 0, 1, 0, 0, 0, 0}},    // month out of range
        {{2026, 0, 0, 1, 0, 0, 0, 0}, 60, {2026, 0, 0, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const CalendarTime got = AddMinutesToCalendarTime(c.in, c.minutes);
        EXPECT_EQ(got, c.want) << c.in.year << "-" << c.in.month << "-" << c.in.day << " "
                               << c.minutes << " -> " << got.year << "-" << got.month << "-"
                               << got.day << " " << got.hour << ":" << got.minute << " dow "
                               << got.day_of_week;
    }
}

}  // namespace
}  // namespace kov
