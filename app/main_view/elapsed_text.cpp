#include "app/main_view/elapsed_text.h"

#include <algorithm>
#include <cstdint>

namespace kov {
namespace {

// Days since 1970-01-01 of a Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t seconds_of(const CalendarTime& t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

}  // namespace

QString ElapsedText(const CalendarTime& start, const CalendarTime& current) {
    if (current.year == 0 || start.year == 0) return QString();
    // A picture stamped before the record's start counts as its start.
    const int64_t elapsed = std::max<int64_t>(0, seconds_of(current) - seconds_of(start));
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(elapsed / 3600 % 24),
                             static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
}

QString ElapsedAndTotalText(const CalendarTime& start, const CalendarTime& current,
                            const CalendarTime& end) {
    const QString elapsed = ElapsedText(start, current);
    if (elapsed.isEmpty() || end.year == 0) return elapsed;
    // The end time is the last second's start: the record lasts one second more.
    const int64_t length = std::max<int64_t>(0, seconds_of(end) - seconds_of(start)) + 1;
    return elapsed + " / " +
           QString::asprintf("%02d:%02d:%02d", static_cast<int>(length / 3600 % 24),
                             static_cast<int>(length / 60 % 60), static_cast<int>(length % 60));
}

}  // namespace kov
