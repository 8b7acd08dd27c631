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

QString Gap() { return QString::number(kDefaultTripGapMs); }

// The figures of a trip from its records `r` and `hop`, each one's stretch from the record before
// it when they join.
QString TripFigures(Dialect d, const QString& hop) {
    return QStringLiteral(
               "%1 AS start_utc, %2 AS end_utc, %3 AS start_local, %4 AS end_local,"
               " CAST(MAX(r.end_ms) - MIN(r.start_ms) AS DOUBLE PRECISION) / 1000 AS duration_s,"
               " SUM(r.distance_m + %5) AS distance_m, MAX(r.top_speed_kmh) AS top_speed_kmh,"
               " SUM(r.events) AS events, COUNT(*) AS records, MIN(r.min_lat) AS min_lat,"
               " MIN(r.min_lon) AS min_lon, MAX(r.max_lat) AS max_lat, MAX(r.max_lon) AS max_lon")
        .arg(Utc(d, "MIN(r.start_ms - r.utc_shift_ms)"), Utc(d, "MAX(r.end_ms - r.utc_shift_ms)"),
             Local(d, "MIN(r.start_ms)"), Local(d, "MAX(r.end_ms)"), hop);
}

// On the server: the neighbours by LAG, the trips numbered by a running SUM, in two window
// passes; the window passes carry narrow rows and the sums join the records back by id.
QString ServerTripsView() {
    QString hop = Haversine("prev_lat", "prev_lon", "first_lat", "first_lon");
    hop.replace(QLatin1String("min_of"), QLatin1String("least"));
    return QStringLiteral(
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
               " SELECT s.label AS source, n.trip_no, %3"
               " FROM numbered n JOIN records r ON r.id = n.id JOIN sources s ON s.id = r.source_id"
               " GROUP BY s.label, r.source_id, n.trip_no")
        .arg(Gap(), hop, TripFigures(Dialect::Postgres, QStringLiteral("n.hop_m")));
}

// On SQLite each record's link to the one before it (trip_links, kept by triggers) stands in
// for the first window pass: SQLite's LAG, a second window pass and the sort between them cost
// more than the whole view may take. One pass in the index's order numbers the trips.
QString SqliteTripsView() {
    return QStringLiteral(
               "CREATE VIEW kov_trips AS WITH numbered AS ("
               " SELECT r.source_id, r.start_ms, r.end_ms, r.utc_shift_ms, r.distance_m, r.top_speed_kmh,"
               " r.events, r.min_lat, r.min_lon, r.max_lat, r.max_lon,"
               " CASE WHEN l.gap_ms <= %1 THEN l.hop_m ELSE 0 END AS hop_m,"
               " SUM(CASE WHEN l.gap_ms IS NULL OR l.gap_ms > %1 THEN 1 ELSE 0 END) OVER (PARTITION BY r.source_id"
               " ORDER BY r.start_ms, r.id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS trip_no"
               " FROM records r LEFT JOIN trip_links l ON l.record_id = r.id"
               " WHERE r.start_ms IS NOT NULL AND r.end_ms IS NOT NULL),"
               " trips AS (SELECT r.source_id, r.trip_no, %2 FROM numbered r GROUP BY r.source_id, r.trip_no)"
               " SELECT (SELECT label FROM sources WHERE id = t.source_id) AS source, t.trip_no, t.start_utc,"
               " t.end_utc, t.start_local, t.end_local, t.duration_s, t.distance_m, t.top_speed_kmh, t.events,"
               " t.records, t.min_lat, t.min_lon, t.max_lat, t.max_lon FROM trips t")
        .arg(Gap(), TripFigures(Dialect::Sqlite, QStringLiteral("r.hop_m")));
}

// The record of source `s` just before (dir "<", "DESC") or after (">", "") the place (start, id)
// in its source's order, among the records with both times.
QString Neighbour(const QString& s, const QString& start, const QString& id, const char* cmp, const char* dir) {
    return QStringLiteral(
               "(SELECT q.id FROM records q WHERE q.source_id = %1 AND (q.start_ms, q.id) %4 (%2, %3)"
               " AND q.end_ms IS NOT NULL ORDER BY q.start_ms %5, q.id %5 LIMIT 1)")
        .arg(s, start, id, QLatin1String(cmp), QLatin1String(dir));
}

// The link of record `id` worked out again (every record's without one). One record at a time:
// a list of them would make SQLite build a temporary table on every change of records.
QStringList Relink(const QString& id = {}) {
    const QString hop = QString(Haversine("p.last_lat", "p.last_lon", "x.first_lat", "x.first_lon"))
                            .replace(QLatin1String("min_of"), QLatin1String("min"));
    return {id.isEmpty() ? QStringLiteral("DELETE FROM trip_links")
                         : QStringLiteral("DELETE FROM trip_links WHERE record_id = %1").arg(id),
            QStringLiteral("INSERT INTO trip_links (record_id, gap_ms, hop_m)"
                           " SELECT x.id, x.start_ms - p.end_ms, CASE WHEN p.id IS NULL THEN NULL"
                           " WHEN p.last_lat IS NOT NULL AND x.first_lat IS NOT NULL THEN %2 ELSE 0 END"
                           " FROM records x LEFT JOIN records p ON p.id = %3"
                           " WHERE %1 x.start_ms IS NOT NULL AND x.end_ms IS NOT NULL")
                .arg(id.isEmpty() ? QString() : QStringLiteral("x.id = %1 AND").arg(id), hop,
                     Neighbour("x.source_id", "x.start_ms", "x.id", "<", "DESC"))};
}

QString Trigger(const QString& head, const QStringList& body) {
    return QStringLiteral("CREATE TRIGGER %1 BEGIN %2; END").arg(head, body.join(QLatin1String("; ")));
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

QString TripsView(Dialect d) { return d == Dialect::Postgres ? ServerTripsView() : SqliteTripsView(); }

QStringList TripLinkStatements() {
    const auto after = [](const char* who) {
        const QLatin1String w(who);
        return Neighbour(QStringLiteral("%1.source_id").arg(w), QStringLiteral("%1.start_ms").arg(w),
                         QStringLiteral("%1.id").arg(w), ">", "");
    };
    QStringList s = {
        "CREATE TABLE trip_links (record_id INTEGER PRIMARY KEY REFERENCES records(id) ON DELETE CASCADE,"
        " gap_ms BIGINT, hop_m DOUBLE PRECISION)"};
    s << Relink();
    // A record in, out or moved changes its own link and that of the record after it (where it
    // was and where it is).
    s << Trigger(QStringLiteral("trip_links_insert AFTER INSERT ON records"),
                 Relink(QStringLiteral("NEW.id")) << Relink(after("NEW")));
    s << Trigger(QStringLiteral("trip_links_delete AFTER DELETE ON records"),
                 QStringList{QStringLiteral("DELETE FROM trip_links WHERE record_id = OLD.id")}
                     << Relink(after("OLD")));
    s << Trigger(QStringLiteral("trip_links_update AFTER UPDATE OF id, source_id, start_ms, end_ms, first_lat,"
                                " first_lon, last_lat, last_lon ON records"),
                 QStringList{QStringLiteral("DELETE FROM trip_links WHERE record_id = OLD.id")}
                     << Relink(QStringLiteral("NEW.id")) << Relink(after("OLD")) << Relink(after("NEW")));
    return s;
}

QStringList ViewStatements(Dialect d) {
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
    s << TripsView(d);
    return s;
}

}  // namespace kov::library
