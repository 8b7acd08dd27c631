#include "library/record_walk.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/file_io.h"
#include "engine/gps_position.h"
#include "engine/record_check.h"
#include "platform/content_hash.h"
#include "trip/driving_events.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"
#include "trip/trip_summary.h"

namespace kov::library {

// Judged by the first letter and the letter before the first underscore, in either case:
// "EVTs_0001" gives E and S, so "sensor". A prefix starting with C is "continuous" whatever
// follows. A name with no underscore, or starting with one, is "other".
std::string KindOfName(const std::string& name) {
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos || underscore == 0) return "other";
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    const char first = char(std::toupper(static_cast<unsigned char>(name[0])));
    const char last = char(std::toupper(static_cast<unsigned char>(name[underscore - 1])));
    if (first == 'C') return "continuous";
    if (first == 'E' && last == 'S') return "sensor";
    if (first == 'E' && last == 'P') return "manual";
    return "other";
}

// Takes degrees. One degree of latitude along a meridian comes to about 111195 m.
double HaversineMeters(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRad = M_PI / 180.0;
    const double dlat = (lat2 - lat1) * kRad, dlon = (lon2 - lon1) * kRad;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dlon / 2) *
                         std::sin(dlon / 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the globe, where
    // asin would give NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

bool WalkRecord(const std::string& path, RecordFacts* out, std::string* error,
                const std::string* known_sha256) {
    RecordFacts f;
    std::error_code ec;
    f.path = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) f.path = path;
    f.name = std::filesystem::path(path).filename().string();
    f.kind = KindOfName(f.name);
    if (known_sha256) {
        f.sha256 = *known_sha256;
        f.size = int64_t(std::filesystem::file_size(path, ec));
    } else {
        uint64_t size = 0;
        const auto hash = Sha256OfFile(path, error, &size);
        if (!hash) return false;
        f.sha256 = *hash;
        f.size = int64_t(size);
    }

    FileIO check_file;
    if (!check_file.open(path)) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    const RecordCheck check = check_record(check_file);
    check_file.close();
    f.seconds = check.seconds;
    f.pictures = check.pictures;
    f.damaged_stretches = int64_t(check.damaged.size());
    f.cut_at_end = check.cut_at_end;

    FileIO trip_file;
    if (!trip_file.open(path)) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    const TripRecord trip = read_trip(trip_file);
    if (trip.seconds.empty() && trip.pictures.empty()) {
        *error = "not a record: no chunks found";
        return false;
    }

    // The first picture of each second stands for that second's point.
    std::vector<int64_t> first_picture(trip.seconds.size(), -1);
    for (size_t i = 0; i < trip.pictures.size(); ++i) {
        const int32_t s = trip.pictures[i].second;
        if (s >= 0 && size_t(s) < first_picture.size() && first_picture[size_t(s)] < 0)
            first_picture[size_t(s)] = int64_t(i);
    }
    for (size_t i = 0; i < trip.seconds.size(); ++i) {
        const TripSecond& s = trip.seconds[i];
        if (!usable_recording_time(s.time)) continue;
        const LocalMs t = calendar_to_epoch_ms(s.time);
        if (f.start == kNoTime) f.start = t;
        if (f.width == 0) {
            f.width = s.picture_size_flag ? 1280 : 640;
            f.height = s.picture_size_flag ? 1024 : 480;
        }
        if (!s.own_fix || !is_position_fix(s.gps.latitude, s.gps.longitude, false)) continue;
        RoutePoint p;
        p.time = t;
        p.latitude = s.gps.latitude;
        p.longitude = s.gps.longitude;
        p.speed_kmh = std::isfinite(s.gps.speed) && s.gps.speed >= 0 ? s.gps.speed * 1.852 : 0;
        p.picture_index = first_picture[i] >= 0 ? first_picture[i] : 0;
        f.route.push_back(p);
    }
    if (!trip.pictures.empty()) {
        CalendarTime last;
        const size_t n = trip.pictures.size() - 1;
        if (trip.picture_time(n, &last) && usable_recording_time(last))
            f.end = calendar_to_epoch_ms(last) + int64_t(std::llround(trip.picture_duration_ms(n)));
    }
    if (f.end == kNoTime && f.start != kNoTime) f.end = f.start + f.seconds * 1000;
    if (f.end != kNoTime && f.start != kNoTime && f.end < f.start) f.end = f.start;

    f.has_gps = !f.route.empty();
    RouteDistance distance;  // the one distance rule of every output
    for (size_t i = 0; i < f.route.size(); ++i) {
        const RoutePoint& p = f.route[i];
        f.top_speed_kmh = std::max(f.top_speed_kmh, p.speed_kmh);
        if (i == 0) {
            f.min_lat = f.max_lat = p.latitude;
            f.min_lon = f.max_lon = p.longitude;
        } else {
            const RoutePoint& q = f.route[i - 1];
            distance.Step(q.latitude, q.longitude, p.latitude, p.longitude, p.time - q.time);
            f.min_lat = std::min(f.min_lat, p.latitude);
            f.max_lat = std::max(f.max_lat, p.latitude);
            f.min_lon = std::min(f.min_lon, p.longitude);
            f.max_lon = std::max(f.max_lon, p.longitude);
        }
    }
    f.distance_m = distance.metres;
    if (!f.route.empty()) {
        f.first_fix = f.route.front();
        f.last_fix = f.route.back();
    }

    // The clock from the record's own GPS times; without them the importer names a zone.
    if (const RecorderClock clock = clock_from_gps(trip); clock.source == RecorderClock::Gps) {
        f.utc_offset_min = clock.utc_offset_minutes;
        f.drift_s = clock.drift_s;
        f.clock_source = kClockGps;
    }

    const std::vector<GSample> samples = g_samples(trip);
    for (const DrivingEvent& e : find_driving_events(samples, event_settings_from_environment())) {
        EventRow row;
        CalendarTime t;
        if (trip.picture_time(e.first, &t) && usable_recording_time(t)) row.time = calendar_to_epoch_ms(t);
        row.picture_index = int64_t(e.first);
        row.axis = axis_name(e.axis);
        row.peak_mg = e.peak_mg;
        row.kind = event_kind_name(e.kind);
        row.duration_ms = std::llround(e.duration_ms);
        row.peak_picture_index = int64_t(e.peak);
        if (e.peak < samples.size()) row.peak_reading_mg = samples[e.peak].mg[e.axis];
        f.events.push_back(std::move(row));
    }
    *out = std::move(f);
    return true;
}

}  // namespace kov::library
