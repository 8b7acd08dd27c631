#include "library/trips.h"

#include <algorithm>
#include <cmath>

#include "library/record_walk.h"
#include "trip/trip_summary.h"

namespace kov::library {

std::vector<Trip> BuildTrips(const std::vector<TripPiece>& pieces, int64_t gap_ms) {
    std::vector<Trip> trips;
    const TripPiece* prev = nullptr;
    for (const TripPiece& p : pieces) {
        const bool joins = prev && prev->source == p.source && p.start - prev->end <= gap_ms;
        if (!joins) {
            trips.emplace_back();
            trips.back().source = p.source;
            trips.back().start = p.start;
            trips.back().start_utc = UtcOf(p.start, p.utc_shift_ms);
        }
        Trip& t = trips.back();
        if (t.end == kNoTime || p.end >= t.end) t.end_utc = UtcOf(p.end, p.utc_shift_ms);
        if (joins && prev->last_fix && p.first_fix) {
            RouteDistance step;  // the records' own rule, across the join
            step.Step(prev->last_fix->latitude, prev->last_fix->longitude, p.first_fix->latitude,
                      p.first_fix->longitude, p.first_fix->time - prev->last_fix->time);
            t.distance_m += step.metres;
        }
        t.end = std::max(t.end, p.end);
        t.distance_m += p.distance_m;
        t.top_speed_kmh = std::max(t.top_speed_kmh, p.top_speed_kmh);
        t.events += p.events;
        t.record_ids.push_back(p.id);
        t.paths.push_back(p.path);
        if (p.first_fix) {
            if (!t.has_bbox) {
                t.has_bbox = true;
                t.min_lat = p.min_lat, t.min_lon = p.min_lon;
                t.max_lat = p.max_lat, t.max_lon = p.max_lon;
            } else {
                t.min_lat = std::min(t.min_lat, p.min_lat);
                t.min_lon = std::min(t.min_lon, p.min_lon);
                t.max_lat = std::max(t.max_lat, p.max_lat);
                t.max_lon = std::max(t.max_lon, p.max_lon);
            }
        }
        prev = &p;
    }
    std::stable_sort(trips.begin(), trips.end(),
                     [](const Trip& a, const Trip& b) { return a.start < b.start; });
    return trips;
}

void BoxAround(double lat, double lon, double radius_m, double* min_lat, double* min_lon,
               double* max_lat, double* max_lon) {
    constexpr double kEarthRadius = 6371008.8;
    // A little more than the radius: the exact distance decides afterwards.
    const double dlat = (radius_m * 1.01 + 1) / kEarthRadius * 180.0 / M_PI;
    // Taken at the edge nearer the pole, where degrees of longitude are shorter. For 100 m at
    // latitude 60, dlat is about 0.00092 and dlon about twice that.
    const double c = std::cos(std::min(89.0, std::fabs(lat) + dlat) * M_PI / 180.0);
    const double dlon = std::min(180.0, dlat / std::max(c, 1e-6));
    *min_lat = std::max(-90.0, lat - dlat);
    *max_lat = std::min(90.0, lat + dlat);
    *min_lon = std::max(-180.0, lon - dlon);
    *max_lon = std::min(180.0, lon + dlon);
}

std::vector<Pass> BuildPasses(const std::vector<PassPoint>& points, double lat, double lon,
                              double radius_m) {
    constexpr int64_t kPauseMs = 10 * 1000;
    std::vector<Pass> passes;
    const PassPoint* last_in = nullptr;
    for (const PassPoint& p : points) {
        const double d = HaversineMeters(lat, lon, p.point.latitude, p.point.longitude);
        if (d > radius_m) continue;
        const bool same = last_in && last_in->record_id == p.record_id &&
                          p.point.time - last_in->point.time <= kPauseMs;
        if (!same) passes.push_back(Pass{p.record_id, p.path, p.point, d, p.utc_shift_ms});
        else if (d < passes.back().distance_m) {
            passes.back().closest = p.point;
            passes.back().distance_m = d;
        }
        last_in = &p;
    }
    std::stable_sort(passes.begin(), passes.end(),
                     [](const Pass& a, const Pass& b) { return a.closest.time < b.closest.time; });
    return passes;
}

bool FindTrips(Library& lib, const TimeRange& range, const std::string& source, int64_t gap_ms,
               std::vector<Trip>* out, QString* error) {
    std::vector<TripPiece> pieces;
    if (!lib.TripPieces(range, source, &pieces, error)) return false;
    *out = BuildTrips(pieces, gap_ms);
    return true;
}

bool FindTripOf(Library& lib, const std::string& source, LocalMs start, int64_t record_id, int64_t gap_ms,
                Trip* trip, std::vector<TripPiece>* pieces, QString* error) {
    // A few hours around the record first; wider while the trip reaches the window's edge.
    constexpr int64_t kHour = 3600 * 1000;
    for (int64_t half = 6 * kHour;; half *= 4) {
        TimeRange range;
        range.from = start - half;
        range.to = start + half;
        std::vector<TripPiece> all;
        if (!lib.TripPieces(range, source, &all, error)) return false;
        for (Trip& t : BuildTrips(all, gap_ms)) {
            if (std::find(t.record_ids.begin(), t.record_ids.end(), record_id) == t.record_ids.end()) continue;
            if ((t.start - gap_ms <= range.from || t.end + gap_ms >= range.to) && half < 400 * 24 * kHour) break;
            pieces->clear();
            for (const TripPiece& p : all)
                if (std::find(t.record_ids.begin(), t.record_ids.end(), p.id) != t.record_ids.end())
                    pieces->push_back(p);
            *trip = std::move(t);
            return true;
        }
        bool found = false;
        for (const TripPiece& p : all) found = found || p.id == record_id;
        if (!found) {
            *error = QStringLiteral("record %1 is not in the library's trips").arg(record_id);
            return false;
        }
    }
}

bool FindPasses(Library& lib, double lat, double lon, double radius_m, const TimeRange& range,
                std::vector<Pass>* out, QString* error) {
    std::vector<PassPoint> points;
    if (!lib.PointsNear(lat, lon, radius_m, range, &points, error)) return false;
    *out = BuildPasses(points, lat, lon, radius_m);
    return true;
}

}  // namespace kov::library
