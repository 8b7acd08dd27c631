#include "library/library_views.h"

#include "library/trips.h"

namespace kov::library {

namespace {

// A time in ms since 1970 as UTC (timestamptz; ISO 8601 text with Z on SQLite), and the
// recorder's clock reading (timestamp without zone; text on SQLite).
QString Utc(Dialect d, const QString& ms) {
    return d == Dialect::Postgres ? QStringLiteral("to_timestamp((%1) / 1000.0)").arg(ms)
                                  : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', (%1) / 1000.0, 'unixepoch')").arg(ms);
}
QString Local(Dialect d, const QString& ms) {
    return d == Dialect::Postgres
               ? QStringLiteral("(to_timestamp((%1) / 1000.0) AT TIME ZONE 'UTC')").arg(ms)
               : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', (%1) / 1000.0, 'unixepoch')").arg(ms);
}

// Great-circle metres, the program's own formula.
QString Haversine(const QString& lat1, const QString& lon1, const QString& lat2, const QString& lon2) {
    return QStringLiteral(
               "(2 * 6371008.8 * asin(min_of(1.0, sqrt(power(sin(radians(%3 - %1) / 2), 2) +"
               " cos(radians(%1)) * cos(radians(%3)) * power(sin(radians(%4 - %2) / 2), 2)))))")
        .arg(lat1, lon1, lat2, lon2);
}

}  // namespace

QStringList PostgisViewStatements() {
    QStringList s;
    for (const QString& v : ViewStatements(Dialect::Postgres)) {
        QString sql = v;
        if (sql.startsWith(QLatin1String("CREATE VIEW kov_records ")))
            sql.replace(QLatin1String(" FROM records r JOIN"), QLatin1String(", r.route FROM records r JOIN"));
        else if (sql.startsWith(QLatin1String("CREATE VIEW kov_route ")))
            sql.replace(QLatin1String(" FROM route_points p JOIN"), QLatin1String(", p.geom FROM route_points p JOIN"));
        else
            continue;
        s << sql.replace(QLatin1String("CREATE VIEW"), QLatin1String("CREATE OR REPLACE VIEW"));
    }
    return s;
}

QStringList ViewStatements(Dialect d) {
    const QString least = d == Dialect::Postgres ? QStringLiteral("least") : QStringLiteral("min");
    const QString file = QStringLiteral("COALESCE(r.archive_path, r.path)");
    QStringList s;
    s << QStringLiteral(
             "CREATE VIEW kov_records AS SELECT r.id AS record_id, r.sha256, s.label AS source,"
             " r.name, r.kind, %1 AS file, r.archive_path,"
             " %2 AS start_local, %3 AS end_local, %4 AS start_utc, %5 AS end_utc,"
             " CAST(r.end_ms - r.start_ms AS DOUBLE PRECISION) / 1000 AS duration_s, r.distance_m, r.top_speed_kmh,"
             " r.events AS event_count, r.has_gps, (r.damaged_stretches > 0 OR %6) AS damaged,"
             " r.clock_source, r.utc_offset_min, r.clock_drift_s"
             " FROM records r JOIN sources s ON s.id = r.source_id")
             .arg(file, Local(d, "r.start_ms"), Local(d, "r.end_ms"), Utc(d, "r.start_ms - r.utc_shift_ms"),
                  Utc(d, "r.end_ms - r.utc_shift_ms"),
                  d == Dialect::Postgres ? QStringLiteral("r.cut_at_end") : QStringLiteral("r.cut_at_end <> 0"));
    // The position of an event: the route's last point at or before it.
    const QString at_event = QStringLiteral(
        "(SELECT p.%1 FROM route_points p WHERE p.record_id = e.record_id AND p.t <= e.t"
        " ORDER BY p.t DESC LIMIT 1)");
    s << QStringLiteral(
             "CREATE VIEW kov_events AS SELECT e.id AS event_id, e.record_id, s.label AS source,"
             " %1 AS file, %2 AS time_utc, %3 AS time_local, e.kind, e.axis, e.peak_mg,"
             " e.peak_reading_mg, e.duration_ms, e.picture_index, e.peak_picture_index,"
             " %4 AS latitude, %5 AS longitude"
             " FROM events e JOIN records r ON r.id = e.record_id JOIN sources s ON s.id = r.source_id")
             .arg(file, Utc(d, "e.t - r.utc_shift_ms"), Local(d, "e.t"), at_event.arg(QLatin1String("lat")),
                  at_event.arg(QLatin1String("lon")));
    s << QStringLiteral(
             "CREATE VIEW kov_route AS SELECT p.id AS point_id, p.record_id, s.label AS source,"
             " %1 AS time_utc, %2 AS time_local, p.lat AS latitude, p.lon AS longitude,"
             " p.speed_kmh, p.picture_index"
             " FROM route_points p JOIN records r ON r.id = p.record_id JOIN sources s ON s.id = r.source_id")
             .arg(Utc(d, "p.t - r.utc_shift_ms"), Local(d, "p.t"));
    // Trips as the program makes them: records of one source in (start, id) order, a new trip
    // after a gap of more than the default; the stretch between two records' fixes counts.
    const QString gap = QString::number(kDefaultTripGapMs);
    QString hop = Haversine("prev_lat", "prev_lon", "first_lat", "first_lon");
    hop.replace(QLatin1String("min_of"), least);
    // The window passes carry narrow rows (the second one sorts them again); the records' other
    // columns are joined back by id for the sums.
    s << QStringLiteral(
             "CREATE VIEW kov_trips AS WITH lagged AS ("
             " SELECT r.id, r.source_id, r.start_ms, r.first_lat, r.first_lon,"
             " LAG(r.end_ms) OVER w AS prev_end, LAG(r.last_lat) OVER w AS prev_lat,"
             " LAG(r.last_lon) OVER w AS prev_lon FROM records r"
             " WHERE r.start_ms IS NOT NULL AND r.end_ms IS NOT NULL"
             " WINDOW w AS (PARTITION BY r.source_id ORDER BY r.start_ms, r.id)),"
             " flagged AS (SELECT l.id, l.source_id, l.start_ms,"
             " CASE WHEN l.prev_end IS NULL OR l.start_ms - l.prev_end > %1 THEN 1 ELSE 0 END AS starts,"
             " CASE WHEN l.prev_end IS NOT NULL AND l.start_ms - l.prev_end <= %1 AND l.prev_lat IS NOT NULL"
             " AND l.first_lat IS NOT NULL THEN %2 ELSE 0 END AS hop_m FROM lagged l),"
             " numbered AS (SELECT f.id, f.hop_m, SUM(f.starts) OVER (PARTITION BY f.source_id"
             " ORDER BY f.start_ms, f.id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS trip_no"
             " FROM flagged f)"
             " SELECT s.label AS source, n.trip_no, %3 AS start_utc, %4 AS end_utc,"
             " %5 AS start_local, %6 AS end_local, CAST(MAX(r.end_ms) - MIN(r.start_ms) AS DOUBLE PRECISION) / 1000 AS duration_s,"
             " SUM(r.distance_m + n.hop_m) AS distance_m, MAX(r.top_speed_kmh) AS top_speed_kmh,"
             " SUM(r.events) AS events, COUNT(*) AS records, MIN(r.min_lat) AS min_lat,"
             " MIN(r.min_lon) AS min_lon, MAX(r.max_lat) AS max_lat, MAX(r.max_lon) AS max_lon"
             " FROM numbered n JOIN records r ON r.id = n.id JOIN sources s ON s.id = r.source_id"
             " GROUP BY s.label, r.source_id, n.trip_no")
             .arg(gap, hop, Utc(d, "MIN(r.start_ms - r.utc_shift_ms)"), Utc(d, "MAX(r.end_ms - r.utc_shift_ms)"),
                  Local(d, "MIN(r.start_ms)"), Local(d, "MAX(r.end_ms)"));
    return s;
}

}  // namespace kov::library
