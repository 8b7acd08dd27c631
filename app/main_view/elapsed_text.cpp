#include "app/main_view/elapsed_text.h"

#include <algorithm>
#include <cstdint>

namespace kov {
QString ElapsedText(const CalendarTime& start, const CalendarTime& current) {
    if (current.year == 0 || start.year == 0) return QString();
    // A picture stamped before the record's start counts as its start.
    const int64_t elapsed = std::max<int64_t>(0, CalendarSeconds(current) - CalendarSeconds(start));
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(elapsed / 3600 % 24),
                             static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
}

QString ElapsedAndTotalText(const CalendarTime& start, const CalendarTime& current,
                            const CalendarTime& end) {
    const QString elapsed = ElapsedText(start, current);
    if (elapsed.isEmpty() || end.year == 0) return elapsed;
    // The end time is the last second's start: the record lasts one second more.
    const int64_t length = std::max<int64_t>(0, CalendarSeconds(end) - CalendarSeconds(start)) + 1;
    return elapsed + " / " +
           QString::asprintf("%02d:%02d:%02d", static_cast<int>(length / 3600 % 24),
                             static_cast<int>(length / 60 % 60), static_cast<int>(length % 60));
}

}  // namespace kov
