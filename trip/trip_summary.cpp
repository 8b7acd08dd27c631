#include "trip/trip_summary.h"

#include <algorithm>
#include <cmath>

#include "engine/gps_position.h"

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

bool is_gps_jump(double metres, int64_t ms) {
    const double seconds = std::max(1.0, double(ms) / 1000);
    return metres / seconds > kGpsJumpKmh / 3.6;
}

void RouteDistance::Step(double lat1, double lon1, double lat2, double lon2, int64_t ms) {
    const double d = distance_m(lat1, lon1, lat2, lon2);
    if (is_gps_jump(d, ms)) ++jumps;
    else metres += d;
}

bool usable_recording_time(const CalendarTime& t) {
    return t.year >= 1970 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour < 24 && t.minute < 60 && t.second < 60;
}

TripSummary summarize_trip(const TripRecord& trip) {
    TripSummary s;
    RouteDistance distance;
    const TripSecond* last = nullptr;
    int64_t last_ms = 0;
    for (const TripSecond& sec : trip.seconds) {
        if (!sec.own_fix || !usable_recording_time(sec.time) ||
            !is_position_fix(sec.gps.latitude, sec.gps.longitude, false))
            continue;
        ++s.fixes;
        if (std::isfinite(sec.gps.speed) && sec.gps.speed >= 0)
            s.top_speed_kmh = std::max(s.top_speed_kmh, sec.gps.speed * 1.852);
        const int64_t ms = calendar_to_epoch_ms(sec.time);
        if (last)
            distance.Step(last->gps.latitude, last->gps.longitude, sec.gps.latitude,
                          sec.gps.longitude, ms - last_ms);
        last = &sec;
        last_ms = ms;
    }
    s.distance_m = distance.metres;
    s.jumps = distance.jumps;
    return s;
}

}  // namespace kov
