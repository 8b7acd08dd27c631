#pragma once
// A record's clock against UTC as the catalogue keeps it: from its own GPS times (the walk),
// else a time zone's offset at its start; and the columns written of it.
#include <QVariant>

#include "library/library.h"

namespace kov::library {

// The offset of the process's time zone (TZ, else the system's) at the record's start, no
// drift; clock_source and clock_zone are left as the caller set them.
void SetZoneClock(RecordFacts* f);

struct ClockColumns {
    QVariant offset_min, drift_s, source, zone, shift_ms, start_utc, end_utc;
};
// start_utc / end_utc as ISO 8601 UTC text (the server reads it into timestamptz).
ClockColumns ClockColumnsOf(const RecordFacts& f);

}  // namespace kov::library
