// The elapsed-time texts of a record: the status panel's label and the hover thumbnail's time.
#pragma once

#include <QString>

#include "engine/engine_types.h"

namespace kov {

// The elapsed time from `start` to `current` ("hh:mm:ss", hours within the day); empty when
// the times do not give one.
QString ElapsedText(const CalendarTime& start, const CalendarTime& current);
// The label's text: the elapsed time and the record's length ("00:00:29 / 00:01:00"); the last
// picture's second counts whole.
QString ElapsedAndTotalText(const CalendarTime& start, const CalendarTime& current,
                            const CalendarTime& end);

}  // namespace kov
