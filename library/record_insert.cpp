#include "library/record_insert.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "library/fleet.h"
#include "library/record_clock.h"
#include "library/sql_values.h"

namespace kov::library {

using namespace sql;

namespace {

bool InsertRoute(SqlConnection& c, bool postgis, qlonglong id, const std::vector<RoutePoint>& route,
                 QString* error) {
    if (!InsertRows(c, postgis ? QStringLiteral("INSERT INTO route_points (record_id, t, lat, lon, "
                                             "speed_kmh, picture_index, geom) VALUES ")
                            : QStringLiteral("INSERT INTO route_points (record_id, t, lat, lon, "
                                             "speed_kmh, picture_index) VALUES "),
                    postgis ? QStringLiteral("(?, ?, ?, ?, ?, ?, ST_SetSRID(ST_MakePoint(?, ?), 4326))")
                            : QStringLiteral("(?, ?, ?, ?, ?, ?)"),
                    route,
                    [id, postgis](QSqlQuery& q, const RoutePoint& p) {
                        q.addBindValue(id);
                        q.addBindValue(qlonglong(p.time));
                        q.addBindValue(p.latitude);
                        q.addBindValue(p.longitude);
                        q.addBindValue(p.speed_kmh);
                        q.addBindValue(qlonglong(p.picture_index));
                        if (postgis) {
                            q.addBindValue(p.longitude);
                            q.addBindValue(p.latitude);
                        }
                    },
                    error))
        return false;
    if (postgis && route.size() > 1) {
        QSqlQuery q;
        return c.Exec(q, QStringLiteral("UPDATE records SET route = (SELECT ST_MakeLine(geom ORDER BY t)"
                                         " FROM route_points WHERE record_id = ?) WHERE id = ?"),
                       {id, id}, error);
    }
    if (c.dialect() != Dialect::Sqlite || route.empty()) return true;
    QSqlQuery q;
    return c.Exec(q, QStringLiteral("INSERT INTO route_rtree (id, min_lat, max_lat, min_lon, "
                                     "max_lon) SELECT id, lat, lat, lon, lon FROM route_points"
                                     " WHERE record_id = ?"),
                   {id}, error);
}

bool InsertEvents(SqlConnection& c, qlonglong id, const std::vector<EventRow>& events, QString* error) {
    return InsertRows(c, QStringLiteral("INSERT INTO events (record_id, t, picture_index, axis, "
                                     "peak_mg, kind, duration_ms, peak_picture_index, "
                                     "peak_reading_mg) VALUES "),
                      QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"), events,
                      [id](QSqlQuery& q, const EventRow& e) {
                          q.addBindValue(id);
                          q.addBindValue(TimeOrNull(e.time));
                          q.addBindValue(qlonglong(e.picture_index));
                          q.addBindValue(QString::fromStdString(e.axis));
                          q.addBindValue(e.peak_mg);
                          q.addBindValue(QString::fromStdString(e.kind));
                          q.addBindValue(e.duration_ms < 0 ? NullInt() : Int(e.duration_ms));
                          q.addBindValue(e.peak_picture_index < 0 ? NullInt() : Int(e.peak_picture_index));
                          q.addBindValue(e.peak_reading_mg ? QVariant(*e.peak_reading_mg)
                                                           : QVariant(QMetaType::fromType<int>()));
                      },
                      error);
}

}  // namespace

bool InsertRecord(SqlConnection& c, bool postgis, const std::string& source, const RecordFacts& f,
                  const std::string& archive_path, AddStatus* status, QString* error) {
    QSqlQuery q;
    if (!c.Exec(q, QStringLiteral("INSERT INTO sources (label) VALUES (?) "
                                   "ON CONFLICT (label) DO NOTHING"),
                 {Text(source)}, error) ||
        !c.Exec(q, QStringLiteral("SELECT id FROM sources WHERE label = ?"), {Text(source)},
                 error))
        return false;
    if (!q.next()) {
        *error = c.describe() + QStringLiteral(": the source was not stored");
        return false;
    }
    const qlonglong source_id = q.value(0).toLongLong();
    const bool fix = f.first_fix.has_value();
    const QVariant no_real = NullReal();
    const ClockColumns clock = ClockColumnsOf(f);
    if (!c.Exec(
            q,
            QStringLiteral(
                "INSERT INTO records (sha256, size, source_id, path, archive_path, name, kind,"
                " start_ms, end_ms, seconds, pictures, width, height, has_gps,"
                " damaged_stretches, cut_at_end, distance_m, top_speed_kmh, events,"
                " first_t, first_lat, first_lon, last_t, last_lat, last_lon,"
                " min_lat, min_lon, max_lat, max_lon, imported_at, path_bytes, archive_path_bytes,"
                " utc_offset_min, clock_drift_s, clock_source, clock_zone, utc_shift_ms,"
                " start_utc, end_utc)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (sha256) DO NOTHING"
                " RETURNING id"),
            {Text(f.sha256), Int(f.size), source_id, Text(f.path), PathText(archive_path),
             Text(f.name), Text(f.kind), TimeOrNull(f.start), TimeOrNull(f.end), Int(f.seconds),
             Int(f.pictures), f.width, f.height, f.has_gps, Int(f.damaged_stretches),
             f.cut_at_end, f.distance_m, f.top_speed_kmh, Int(int64_t(f.events.size())),
             fix ? Int(f.first_fix->time) : NullInt(), fix ? f.first_fix->latitude : no_real,
             fix ? f.first_fix->longitude : no_real, fix ? Int(f.last_fix->time) : NullInt(),
             fix ? f.last_fix->latitude : no_real, fix ? f.last_fix->longitude : no_real,
             fix ? f.min_lat : no_real, fix ? f.min_lon : no_real, fix ? f.max_lat : no_real,
             fix ? f.max_lon : no_real,
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate), PathBytes(f.path),
             PathBytes(archive_path), clock.offset_min, clock.drift_s, clock.source, clock.zone,
             clock.shift_ms, clock.start_utc, clock.end_utc},
            error))
        return false;
    if (!q.next()) {  // the hash is there already
        *status = AddStatus::Known;
        return true;
    }
    const qlonglong id = q.value(0).toLongLong();
    q = QSqlQuery();
    if (!NoteImportedRecord(c, source_id, id, f, error) || !InsertRoute(c, postgis, id, f.route, error) ||
        !InsertEvents(c, id, f.events, error))
        return false;
    *status = AddStatus::Added;
    return true;
}

}  // namespace kov::library
