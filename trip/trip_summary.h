#pragma once
// Figures over a record's route for reports: distance driven and top speed from the fixes.
#include "trip/trip_reader.h"

namespace kov {

struct TripSummary {
    double distance_m = 0;     // along the fixes, one per second
    double top_speed_kmh = 0;  // the largest speed of a fix
    int fixes = 0;
};

// Steps between fixes that would need more than 300 km/h (a jump of the receiver) are left
// out of the distance.
TripSummary summarize_trip(const TripRecord& trip);

// Great-circle distance in metres (a sphere of the earth's mean radius).
double distance_m(double lat1, double lon1, double lat2, double lon2);

}  // namespace kov
