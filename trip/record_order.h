#pragma once
// Records given together (a shell glob lists CONT before EVTs) in the order they were recorded.
#include <cstddef>
#include <vector>

#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"

namespace kov {

// Indexes into `trips` by each record's first recording time in UTC (its clock: the record's
// own GPS fixes, else the others', else the time zone; see recorder_clocks), earliest first.
// A record without any info chunk goes last; equal starts keep the order given.
std::vector<size_t> order_by_utc_start(const std::vector<TripRecord>& trips,
                                       const std::vector<RecorderClock>& clocks);

}  // namespace kov
