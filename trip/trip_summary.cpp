/*
 * Adds up distance, top speed and number of fixes over a record's info rows, using only rows with
 * a position of their own.
 */
#include "trip/trip_summary.h"

#include <algorithm>
#include <cmath>

namespace kov {

// The haversine formula, which stays accurate for the short steps between neighbouring fixes.
double distance_m(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6371008.8, kRad = M_PI / 180;
    const double dlat = (lat2 - lat1) * kRad, dlon = (lon2 - lon1) * kRad;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dlon / 2) *
                         std::sin(dlon / 2);
    // Rounding can lift the root just above 1, where asin would give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

TripSummary summarize_trip(const TripRecord& trip) {
    TripSummary s;
    const TripSecond* last = nullptr;
    for (const TripSecond& sec : trip.seconds) {
        if (!sec.own_fix) continue;
        ++s.fixes;
        // 1.852 turns knots into km/h.
        if (std::isfinite(sec.gps.speed) && sec.gps.speed >= 0)
            s.top_speed_kmh = std::max(s.top_speed_kmh, sec.gps.speed * 1.852);
        if (last) {
            const double d = distance_m(last->gps.latitude, last->gps.longitude, sec.gps.latitude,
                                        sec.gps.longitude);
            // At least one second, so equal or backward timestamps cannot divide by zero or go
            // negative.
            const double seconds = std::max(1.0, (double(sec.timestamp) - double(last->timestamp)) / 1000);
            if (d / seconds <= 300 / 3.6) s.distance_m += d;
        }
        // Moves on even after a step was left out, so the next step starts from the newest fix.
        last = &sec;
    }
    return s;
}

}  // namespace kov
