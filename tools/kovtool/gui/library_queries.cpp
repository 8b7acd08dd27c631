// kovtool library trips / near / events: questions to the catalogue.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "library/fleet.h"
#include "library/trips.h"
#include "tools/kovtool/command.h"
#include "tools/kovtool/gui/library_command.h"
#include "tools/kovtool/json.h"

namespace kovtool::library_cmd {

namespace {

// Answers questions to the library: trips, passes near a place, and driving events. Each of the
// three commands splits its arguments, checks their values, opens the library, runs one query and
// prints one JSON line per result. All usage errors are found before the library is opened, so a
// mistyped option costs no connection. The small helpers turn text into numbers, report a failed
// query and round values for output.
bool parse_number(const std::string& text, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

int fail(const QString& error) {
    std::fprintf(stderr, "kovtool library: %s\n", error.toLocal8Bit().constData());
    return kBadInput;
}

// A count, or null for -1 (not known).
std::string count_or_null(int64_t v) { return v < 0 ? "null" : std::to_string(v); }

// Rounds by scaling up and back: 12.345 with 1 digit becomes 123.45, then 123, then 12.3.
std::string rounded(double v, int digits) {
    const double scale = std::pow(10.0, digits);
    return json::number(std::round(v * scale) / scale);
}

std::string vehicle_json(const std::string& v) { return v.empty() ? "null" : json::string(v); }

std::string vehicle_option(const std::vector<std::pair<std::string, std::string>>& options) {
    std::string v;
    for (const auto& [name, value] : options)
        if (name == "--vehicle") v = value;
    return v;
}

bool record_vehicles(const QString& location, std::map<int64_t, std::string>* out, QString* error) {
    auto fleet = kov::library::Fleet::Open(location, kov::library::Access::Read, error);
    return fleet && fleet->RecordVehicles(out, error);
}

}  // namespace

int trips(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err = split_args(args, {"--gap", "--from", "--to", "--source", "--vehicle"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (!rest.empty()) return usage("trips takes no PATH");
    kov::library::TimeRange range;
    if (!parse_range(options, &range, &err)) return usage(err);
    int64_t gap_ms = kov::library::kDefaultTripGapMs;
    std::string source;
    for (const auto& [name, value] : options) {
        double v = 0;
        if (name == "--gap") {
            if (!parse_number(value, &v) || v < 0) return usage("--gap needs seconds (0 or more)");
            gap_ms = int64_t(std::llround(v * 1000));
        }
        if (name == "--source") source = value;
    }
    const std::string wanted = vehicle_option(options);
    auto lib = open(location, kov::library::Access::Read);
    if (!lib) return kBadInput;
    std::vector<kov::library::Trip> found;
    QString error;
    std::map<int64_t, std::string> vehicles;
    if (!kov::library::FindTrips(*lib, range, source, gap_ms, &found, &error) ||
        !record_vehicles(location, &vehicles, &error))
        return fail(error);
    for (const auto& t : found) {
        if (!wanted.empty() && !kov::library::TripHasVehicle(t, vehicles, wanted)) continue;
        const std::string vehicle = kov::library::VehicleOfTrip(t, vehicles);
        std::string records = "[";
        for (size_t i = 0; i < t.paths.size(); ++i)
            records += (i ? ", " : "") + json::string(t.paths[i]);
        records += "]";
        const std::string bbox = t.has_bbox ? "[" + json::number(t.min_lat) + ", " +
                                                  json::number(t.min_lon) + ", " +
                                                  json::number(t.max_lat) + ", " +
                                                  json::number(t.max_lon) + "]"
                                            : "null";
        std::printf("{\"start\": %s, \"end\": %s, \"start_utc\": %s, \"end_utc\": %s, "
                    "\"duration_s\": %lld, \"distance_m\": %s, "
                    "\"top_speed_kmh\": %s, \"events\": %lld, \"records\": %s, \"bbox\": %s, "
                    "\"source\": %s, \"vehicle\": %s}\n",
                    time_json(t.start).c_str(), time_json(t.end).c_str(),
                    utc_json(t.start_utc).c_str(), utc_json(t.end_utc).c_str(),
                    (long long)((t.end - t.start + 500) / 1000), rounded(t.distance_m, 1).c_str(),
                    rounded(t.top_speed_kmh, 1).c_str(), (long long)t.events, records.c_str(),
                    bbox.c_str(), json::string(t.source).c_str(), vehicle_json(vehicle).c_str());
    }
    return kOk;
}

int near(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest, others;
    std::vector<std::pair<std::string, std::string>> options;
    // A southern latitude begins with '-' and is no option.
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-' && (std::isdigit((unsigned char)a[1]) || a[1] == '.'))
            rest.push_back(a);
        else
            others.push_back(a);
    }
    std::string err = split_args(others, {"--radius", "--from", "--to", "--vehicle"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (rest.size() != 1) return usage("near expects one LAT,LON");
    const size_t comma = rest[0].find(',');
    double lat = 0, lon = 0, radius = 100;
    if (comma == std::string::npos || !parse_number(rest[0].substr(0, comma), &lat) ||
        !parse_number(rest[0].substr(comma + 1), &lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return usage("'" + rest[0] + "' is not LAT,LON in degrees");
    kov::library::TimeRange range;
    if (!parse_range(options, &range, &err)) return usage(err);
    for (const auto& [name, value] : options)
        if (name == "--radius" && (!parse_number(value, &radius) || radius <= 0))
            return usage("--radius needs metres (more than 0)");
    auto lib = open(location, kov::library::Access::Read);
    if (!lib) return kBadInput;
    const std::string wanted = vehicle_option(options);
    std::vector<kov::library::Pass> passes;
    QString error;
    std::map<int64_t, std::string> vehicles;
    if (!kov::library::FindPasses(*lib, lat, lon, radius, range, &passes, &error) ||
        !record_vehicles(location, &vehicles, &error))
        return fail(error);
    for (const auto& p : passes) {
        const auto v = vehicles.find(p.record_id);
        const std::string vehicle = v == vehicles.end() ? std::string() : v->second;
        if (!wanted.empty() && vehicle != wanted) continue;
        std::printf("{\"record\": %s, \"picture_index\": %lld, \"time\": %s, \"time_utc\": %s, "
                    "\"distance_m\": %s, \"vehicle\": %s}\n",
                    json::string(p.path).c_str(), (long long)p.closest.picture_index,
                    time_json(p.closest.time).c_str(),
                    utc_json(kov::library::UtcOf(p.closest.time, p.utc_shift_ms)).c_str(),
                    rounded(p.distance_m, 1).c_str(), vehicle_json(vehicle).c_str());
    }
    return kOk;
}

int events(const QString& location, const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> options;
    std::string err =
        split_args(args, {"--from", "--to", "--kind", "--status", "--vehicle", "--limit"}, &rest, &options);
    if (!err.empty()) return usage(err);
    if (!rest.empty()) return usage("events takes no PATH");
    kov::library::EventQuery query;
    if (!parse_range(options, &query.range, &err)) return usage(err);
    for (const auto& [name, value] : options) {
        if (name == "--kind") {
            // An axis, or what the event was.
            if (value == "x" || value == "y" || value == "z") query.axis = value;
            else if (value == "braking" || value == "acceleration" || value == "cornering" ||
                     value == "impact" || value == "bump")
                query.kind = value;
            else
                return usage("--kind is x, y, z, braking, acceleration, cornering, impact or bump");
        }
        if (name == "--status") {
            if (!kov::library::IsReviewStatus(value))
                return usage("--status is new, reviewed, dismissed, needs_coaching or coached");
            query.status = value;
        }
        if (name == "--limit") {
            double v = 0;
            if (!parse_number(value, &v) || v < 1 || v != std::floor(v)) return usage("--limit needs a count (1 or more)");
            query.limit = int64_t(v);
        }
    }
    query.vehicle = vehicle_option(options);
    // The newest N, printed oldest first as every listing is.
    query.newest_first = query.limit > 0;
    auto fleet = open_fleet(location, kov::library::Access::Read);
    if (!fleet) return kBadInput;
    std::vector<kov::library::FleetEvent> found;
    QString error;
    if (!fleet->Events(query, &found, &error)) return fail(error);
    if (query.newest_first) std::reverse(found.begin(), found.end());
    for (const auto& f : found) {
        const auto& h = f.hit;
        std::printf("{\"id\": %lld, \"record\": %s, \"sha256\": %s, \"time\": %s, \"time_utc\": %s, "
                    "\"picture_index\": %lld, \"axis\": %s, \"peak_mg\": %d, \"kind\": %s, \"duration_ms\": %s, "
                    "\"peak_picture_index\": %s, \"peak_reading_mg\": %s, \"vehicle\": %s, \"status\": %s}\n",
                    (long long)f.id, json::string(h.path).c_str(), json::string(f.sha256).c_str(),
                    time_json(h.event.time).c_str(),
                    utc_json(kov::library::UtcOf(h.event.time, h.utc_shift_ms)).c_str(),
                    (long long)h.event.picture_index, json::string(h.event.axis).c_str(),
                    h.event.peak_mg, json::string(h.event.kind).c_str(),
                    count_or_null(h.event.duration_ms).c_str(),
                    count_or_null(h.event.peak_picture_index).c_str(),
                    h.event.peak_reading_mg ? std::to_string(*h.event.peak_reading_mg).c_str() : "null",
                    vehicle_json(f.vehicle).c_str(), json::string(f.status).c_str());
    }
    return kOk;
}

}  // namespace kovtool::library_cmd
