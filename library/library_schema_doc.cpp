#include "library/library_schema_doc.h"

#include "library/library_schema.h"

#include <algorithm>

namespace kov::library {

namespace {

constexpr const char* kRecorderMs =
    "recorder's clock: ms since 1970 reading its local time as if it were UTC";

}  // namespace

const std::vector<RelationDoc>& SchemaDocs() {
    static const std::vector<RelationDoc> docs = WithFleetDocs({
        {"kov_library", false, nullptr, "Facts about the catalogue itself, key by key.",
         {{"key", "what the row says: schema_version"},
          {"value", "its value as text (schema_version: the schema's version number)"}}},
        {"sources", false, nullptr, "Where records came from: a card by its volume label, or a folder by its path.",
         {{"id", "generated key"},
          {"label", "card:LABEL for a card, else the folder's path, or the label given at import"}}},
        {"records", false, nullptr,
         "One row per record file, kept once by its content (SHA-256), with summaries of its route.",
         {{"id", "generated key"},
          {"sha256", "SHA-256 of the file's bytes, lower-case hex; unique"},
          {"size", "file size in bytes"},
          {"source_id", "the source it was imported from (sources.id)"},
          {"path", "absolute path as imported; U+FFFD where its bytes are not UTF-8 (see path_bytes)"},
          {"archive_path", "the archive's copy (import --copy-to), else NULL"},
          {"name", "file name"},
          {"kind", "continuous, sensor, manual or other, from the file name"},
          {"start_ms", "first picture's time, recorder's clock (ms since 1970 read as UTC); NULL: none"},
          {"end_ms", "end of the last picture, recorder's clock; NULL: none"},
          {"seconds", "seconds of recording (info chunks)"},
          {"pictures", "number of pictures"},
          {"width", "picture width in pixels"},
          {"height", "picture height in pixels"},
          {"has_gps", "whether any second has a GPS fix (boolean; 0/1 on SQLite)"},
          {"damaged_stretches", "stretches the walk had to skip"},
          {"cut_at_end", "whether the file ends inside a chunk (boolean; 0/1 on SQLite)"},
          {"distance_m", "distance over the fixes, metres"},
          {"top_speed_kmh", "highest GPS speed, km/h"},
          {"events", "number of driving events (rows in events)"},
          {"first_t", "time of the first fix, recorder's clock"},
          {"first_lat", "latitude of the first fix, degrees"},
          {"first_lon", "longitude of the first fix, degrees"},
          {"last_t", "time of the last fix, recorder's clock"},
          {"last_lat", "latitude of the last fix, degrees"},
          {"last_lon", "longitude of the last fix, degrees"},
          {"min_lat", "southern edge of the route's box, degrees"},
          {"min_lon", "western edge of the route's box, degrees"},
          {"max_lat", "northern edge of the route's box, degrees"},
          {"max_lon", "eastern edge of the route's box, degrees"},
          {"imported_at", "when it was imported, UTC (timestamptz; ISO 8601 text on SQLite)"},
          {"path_bytes", "the path's bytes when they are not UTF-8, else NULL"},
          {"archive_path_bytes", "the archive path's bytes when they are not UTF-8, else NULL"},
          {"utc_offset_min", "the recorder's zone: recorder's clock minus UTC, minutes (a multiple of 15)"},
          {"clock_drift_s", "how far the recorder's clock runs ahead of GPS time beyond the zone, seconds"},
          {"clock_source", "how the clock was put against UTC: gps (its own GPS times), zone (the zone named at "
                           "import), system_zone (the importing machine's zone), system_zone_at_upgrade (the "
                           "zone of the machine that upgraded the catalogue, for records imported before)"},
          {"clock_zone", "the zone's name for the zone sources, else NULL"},
          {"utc_shift_ms", "recorder's clock minus UTC, ms: UTC = start_ms, t, ... minus this"},
          {"start_utc", "start in UTC (timestamptz; ISO 8601 text with Z on SQLite)"},
          {"end_utc", "end in UTC (timestamptz; ISO 8601 text with Z on SQLite)"},
          {"vehicle_id", "the vehicle its card belonged to when it was imported (vehicles.id), else NULL", false, kFleetSchemaVersion},
          {"route", "the route as a line, geometry(LineString, 4326); NULL under two fixes", true}}},
        {"route_points", false, nullptr, "A record's route: one GPS fix a second (seconds without a fix are left out).",
         {{"id", "generated key (the R*Tree's id on SQLite)"},
          {"record_id", "the record (records.id); removed with it"},
          {"t", kRecorderMs},
          {"lat", "latitude, degrees (WGS 84)"},
          {"lon", "longitude, degrees (WGS 84)"},
          {"speed_kmh", "GPS speed, km/h"},
          {"picture_index", "the first picture of that second"},
          {"geom", "the point, geometry(Point, 4326), GiST-indexed as geography", true}}},
        {"events", false, nullptr,
         "Driving events from the G-sensor: an axis leaving its running baseline by more than the threshold "
         "for the minimum time, or past the impact threshold.",
         {{"id", "generated key"},
          {"record_id", "the record (records.id); removed with it"},
          {"t", "time of the picture where it began, recorder's clock; NULL before the first info chunk"},
          {"picture_index", "the picture where it began"},
          {"axis", "x, y or z (an impact: the axis of its largest deviation)"},
          {"peak_mg", "the largest deviation from the baseline, thousandths of g, signed"},
          {"kind", "braking, acceleration, cornering, impact or bump"},
          {"duration_ms", "how long the deviation lasted; NULL for events imported before it was kept"},
          {"peak_picture_index", "the picture of the largest deviation; NULL as duration_ms"},
          {"peak_reading_mg", "the axis's reading at the peak, thousandths of g; NULL as duration_ms"},
          {"review_status", "the latest review status (new, reviewed, dismissed, needs_coaching, coached; "
                            "event_reviews holds every change)", false, kFleetSchemaVersion}}},
        {"bookmarks", false, nullptr,
         "The user's bookmarks, by the record's content. No foreign key: a bookmark may outlive its record "
         "in the catalogue (it is found again when the record comes back).",
         {{"id", "generated key"},
          {"sha256", "the record's SHA-256 (records.sha256 when it is in the catalogue)"},
          {"picture_index", "the bookmarked picture"},
          {"note", "the user's note"},
          {"created_at", "when it was saved, UTC (timestamptz; ISO 8601 text on SQLite)"}}},
        {"route_rtree", false, "sqlite", "SQLite's R*Tree over the route points (the spatial index), same ids.",
         {{"id", "route_points.id"},
          {"min_lat", "the point's latitude (rounded outwards)"},
          {"max_lat", "the point's latitude (rounded outwards)"},
          {"min_lon", "the point's longitude (rounded outwards)"},
          {"max_lon", "the point's longitude (rounded outwards)"}}},
        {"trip_links", false, "sqlite",
         "Each record's link to the record before it in its source (in order of start, then id; records "
         "with both times), kept by triggers on records; kov_trips reads it.",
         {{"record_id", "records.id"},
          {"gap_ms", "its start minus the end of the record before it, ms; NULL for a source's first record"},
          {"hop_m", "metres (great circle) from the last fix of the record before it to its own first fix; 0 when "
                    "either has no fix, NULL for a source's first record"}},
         10},
        {"kov_records", true, nullptr, "One row per record, for reading: source, times in UTC and on the recorder's clock, what it holds.",
         {{"record_id", "records.id"},
          {"sha256", "SHA-256 of the file"},
          {"source", "the card or folder it came from (sources.label)"},
          {"name", "file name"},
          {"kind", "continuous, sensor, manual or other"},
          {"file", "the file to open: the archive's copy when there is one"},
          {"archive_path", "the archive's copy, else NULL"},
          {"start_local", "start on the recorder's clock (timestamp without zone; text on SQLite)"},
          {"end_local", "end on the recorder's clock"},
          {"start_utc", "start in UTC (timestamptz; ISO 8601 text with Z on SQLite)"},
          {"end_utc", "end in UTC"},
          {"duration_s", "end minus start, seconds"},
          {"distance_m", "distance over the fixes, metres"},
          {"top_speed_kmh", "highest GPS speed, km/h"},
          {"event_count", "number of driving events"},
          {"has_gps", "whether it has GPS fixes"},
          {"damaged", "whether the walk skipped stretches or the file is cut short"},
          {"clock_source", "how its UTC was found (see records.clock_source)"},
          {"utc_offset_min", "the recorder's zone, minutes"},
          {"clock_drift_s", "the recorder's drift, seconds"},
          {"route", "the route as a line, geometry(LineString, 4326), for GIS tools", true}}},
        {"kov_events", true, nullptr, "One row per driving event with its UTC time, kind, peak, record and position.",
         {{"event_id", "events.id"},
          {"record_id", "records.id"},
          {"source", "the record's source"},
          {"file", "the record's file to open"},
          {"time_utc", "when it began, UTC"},
          {"time_local", "when it began, recorder's clock"},
          {"kind", "braking, acceleration, cornering, impact or bump"},
          {"axis", "x, y or z"},
          {"peak_mg", "largest deviation from the baseline, thousandths of g, signed"},
          {"peak_reading_mg", "the reading at the peak, thousandths of g"},
          {"duration_ms", "how long it lasted"},
          {"picture_index", "the picture where it began"},
          {"peak_picture_index", "the picture of the peak"},
          {"latitude", "the route's last fix at or before it, degrees; NULL without one"},
          {"longitude", "the route's last fix at or before it, degrees; NULL without one"}}},
        {"kov_trips", true, nullptr,
         "Trips as kovtool library trips makes them with the default gap (120 s): records of one source in "
         "order of start, a new trip after a longer gap; worked out in SQL when read.",
         {{"source", "the source"},
          {"trip_no", "the trip's number within its source, from 1, oldest first"},
          {"start_utc", "first record's start, UTC"},
          {"end_utc", "last end, UTC"},
          {"start_local", "first record's start, recorder's clock"},
          {"end_local", "last end, recorder's clock"},
          {"duration_s", "end minus start, seconds"},
          {"distance_m", "the records' distances and the stretches between one's last fix and the next one's first, metres"},
          {"top_speed_kmh", "highest GPS speed, km/h"},
          {"events", "driving events in the trip"},
          {"records", "records in the trip"},
          {"min_lat", "southern edge of the trip's box, degrees"},
          {"min_lon", "western edge, degrees"},
          {"max_lat", "northern edge, degrees"},
          {"max_lon", "eastern edge, degrees"}}},
        {"kov_route", true, nullptr, "One row per second of route with its UTC time and position.",
         {{"point_id", "route_points.id"},
          {"record_id", "records.id"},
          {"source", "the record's source"},
          {"time_utc", "UTC"},
          {"time_local", "recorder's clock"},
          {"latitude", "degrees (WGS 84)"},
          {"longitude", "degrees (WGS 84)"},
          {"speed_kmh", "GPS speed, km/h"},
          {"picture_index", "the first picture of that second"},
          {"geom", "the point, geometry(Point, 4326), for GIS tools", true}}},
    });
    return docs;
}

QStringList CommentStatements(bool postgis, int since) {
    auto quoted = [](const char* text) { return QString::fromUtf8(text).replace(u'\'', QLatin1String("''")); };
    QStringList s;
    for (const RelationDoc& r : SchemaDocs()) {
        if (r.only && std::string(r.only) != "postgres") continue;
        if (!postgis && r.since == since)
            s << QStringLiteral("COMMENT ON %1 %2 IS '%3'")
                     .arg(r.view ? QLatin1String("VIEW") : QLatin1String("TABLE"), QLatin1String(r.name),
                          quoted(r.text));
        for (const ColumnDoc& c : r.columns)
            if (c.postgis == postgis && std::max(r.since, c.since) == since)
                s << QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'")
                     .arg(QLatin1String(r.name), QLatin1String(c.name), quoted(c.text));
    }
    return s;
}

std::string SchemaMarkdown() {
    std::string md =
        "# The library's schema\n\n"
        "Generated by `kovtool library schema` (schema version " + std::to_string(kSchemaVersion) +
        "); a test checks it against a live catalogue on both backends, and PostgreSQL holds the same "
        "text as `COMMENT ON` (`\\d+` in psql). The column types are the database's own "
        "(`\\d+ records`, `PRAGMA table_info(records)`). Columns marked \"with PostGIS only\" are there "
        "on a server whose database has PostGIS when the catalogue is made or upgraded "
        "(`kovtool library info` says which spatial index a catalogue has).\n\n"
        "Times named `*_ms` and `t` are the recorder's clock: milliseconds since 1970 reading its local "
        "time as if it were UTC. UTC is that minus the record's `utc_shift_ms`; the views give both.\n";
    for (const RelationDoc& r : SchemaDocs()) {
        md += std::string("\n## ") + (r.view ? "view" : "table") + " `" + r.name + "`" +
              (r.only ? std::string(" (") + (std::string(r.only) == "sqlite" ? "SQLite" : "PostgreSQL") + " only)" : "") +
              "\n\n" + r.text + "\n\n| column | what it holds |\n|---|---|\n";
        for (const ColumnDoc& c : r.columns)
            md += std::string("| `") + c.name + "` | " + c.text + (c.postgis ? " (with PostGIS only)" : "") + " |\n";
    }
    return md;
}

}  // namespace kov::library
