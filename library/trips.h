#pragma once
// Trips from the catalogue's records, and passes near a place from its route points: both
// worked out when asked, so that the gap and the radius are the asker's.
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"

namespace kov::library {

inline constexpr int64_t kDefaultTripGapMs = 120 * 1000;

struct Trip {
    std::string source;
    LocalMs start = kNoTime, end = kNoTime;
    int64_t start_utc = kNoTime, end_utc = kNoTime;  // ms since 1970, UTC
    double distance_m = 0, top_speed_kmh = 0;
    int64_t events = 0;
    std::vector<int64_t> record_ids;
    std::vector<std::string> paths;
    bool has_bbox = false;
    double min_lat = 0, min_lon = 0, max_lat = 0, max_lon = 0;
};

// `pieces` ordered by source then start. Consecutive records of one source whose gap is at
// most `gap_ms` make one trip; the stretch between two records' fixes counts to the distance.
// Trips come oldest first.
std::vector<Trip> BuildTrips(const std::vector<TripPiece>& pieces, int64_t gap_ms);

struct Pass {
    int64_t record_id = 0;
    std::string path;
    RoutePoint closest;
    double distance_m = 0;
    int64_t utc_shift_ms = 0;  // its record's clock
};

// The box (degrees) that holds every point within `radius_m` of the place.
void BoxAround(double lat, double lon, double radius_m, double* min_lat, double* min_lon,
               double* max_lat, double* max_lon);

// `points` ordered by record then time. A pass is a run of one record's points within the
// radius without a pause of more than 10 s; each gives its closest point. Passes by time.
std::vector<Pass> BuildPasses(const std::vector<PassPoint>& points, double lat, double lon,
                              double radius_m);

// The asked questions on a library.
bool FindTrips(Library& lib, const TimeRange& range, const std::string& source, int64_t gap_ms,
               std::vector<Trip>* out, QString* error);
// The trip that holds record `record_id` of `source`, recorded from `start`, as FindTrips makes
// it, and its records' pieces in order; false with the reason, or when no trip holds it.
bool FindTripOf(Library& lib, const std::string& source, LocalMs start, int64_t record_id, int64_t gap_ms,
                Trip* trip, std::vector<TripPiece>* pieces, QString* error);
bool FindPasses(Library& lib, double lat, double lon, double radius_m, const TimeRange& range,
                std::vector<Pass>* out, QString* error);

}  // namespace kov::library
