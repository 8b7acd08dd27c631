#pragma once
// The recorder's clock against GPS time. Recording times are the recorder's own local clock;
// the RMC sentences carry UTC. Their difference over a record's fixes gives the zone's offset
// (rounded to 15 minutes) and what is left over, the clock's drift. Records without GPS time
// take the offset of a named time zone (or the system's) at their start instead.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_types.h"

namespace kov {

struct TripRecord;

struct RecorderClock {
    enum Source { None, Gps, Zone } source = None;
    int utc_offset_minutes = 0;  // recording time minus UTC, a multiple of 15 minutes
    double drift_s = 0;          // the recorder runs this far ahead of GPS time (Gps only)
    int fixes = 0;               // GPS times it was worked out from (Gps only)
    std::string zone;            // the zone it was taken from (Zone only)

    // UTC (ms since 1970) of a recording time given as ms since 1970 read as UTC.
    int64_t utc_ms(int64_t recording_ms) const;
};

// From the RMC times of the record's own fixes (the median difference, so a few sentences
// with a bad time do not move it). Source None when there is none. A difference beyond any
// zone's (a clock set to the wrong day) keeps its whole days in the drift.
RecorderClock clock_from_gps(const TripRecord& trip);

// The offset of the system's time zone (TZ, else /etc/localtime) at a recording time, as
// the C library's mktime gives it; `zone_name` goes into the result.
RecorderClock clock_from_system_zone(const CalendarTime& recording_time,
                                     const std::string& zone_name);

// The system zone's name: TZ (without a leading ':'), else /etc/timezone, else the zone
// /etc/localtime links to, else "UTC".
std::string system_zone_name();

// An empty message when `zone` is a time zone the system knows by that name (a file of its
// zone database, without ".." or a leading '/'), else why not.
std::string check_zone_name(const std::string& zone);

// The clock of every record: its own fixes; else those of the other records given with it
// (the same recorder on the same trip); else the system zone at its first recording time.
std::vector<RecorderClock> recorder_clocks(const std::vector<TripRecord>& trips,
                                           const std::string& zone_name);

// "+09:00", "-05:00", "+05:45"
std::string utc_offset_text(int minutes);
// "YYYY-MM-DDThh:mm:ss.mmmZ"
std::string iso_utc_text(int64_t utc_ms);

}  // namespace kov
