#pragma once
// Figures over a record's route for every output (the report, the library's records and trips,
// the window's trip list, the GPX segments): distance driven and top speed from the fixes, by
// one distance rule.
#include <cstdint>
#include <vector>

#include "trip/trip_reader.h"

namespace kov {

// The one distance rule: the distance runs along the fixes of the seconds with a usable
// recording time, in order; a step between two fixes that would need more than this speed is
// a jump of the receiver and is left out (a step less than a second apart counts as a second).
inline constexpr double kGpsJumpKmh = 300;

// A step of `metres` between fixes `ms` apart (recording times) is a GPS jump.
bool is_gps_jump(double metres, int64_t ms);

// The distance along fixes, step by step.
struct RouteDistance {
    double metres = 0;
    int jumps = 0;  // steps left out
    // The step from (lat1, lon1) to (lat2, lon2), `ms` apart.
    void Step(double lat1, double lon1, double lat2, double lon2, int64_t ms);
};

// A recording time that can stand for a moment (1970 or later, every field in range).
bool usable_recording_time(const CalendarTime& t);

struct TripSummary {
    double distance_m = 0;     // by the rule above
    int jumps = 0;             // steps left out as GPS jumps
    double top_speed_kmh = 0;  // the largest speed of a fix
    int fixes = 0;
};

TripSummary summarize_trip(const TripRecord& trip);

// Great-circle distance in metres (a sphere of the earth's mean radius).
double distance_m(double lat1, double lon1, double lat2, double lon2);

}  // namespace kov
