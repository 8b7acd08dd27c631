#include "library/sql_library.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "library/library_schema.h"
#include "library/record_clock.h"
#include "library/sql_connection.h"
#include "library/trip_pieces_read.h"
#include "library/trips.h"

namespace kov::library {

namespace {

QVariant Text(const std::string& s) { return QString::fromStdString(s); }
QVariant Int(int64_t v) { return qlonglong(v); }
QVariant NullInt() { return QVariant(QMetaType::fromType<qlonglong>()); }
QVariant NullReal() { return QVariant(QMetaType::fromType<double>()); }
QVariant TimeOrNull(LocalMs t) { return t == kNoTime ? NullInt() : Int(t); }
LocalMs TimeOf(const QVariant& v) { return v.isNull() ? kNoTime : LocalMs(v.toLongLong()); }
std::string Str(const QVariant& v) { return v.toString().toStdString(); }

// A path as text (U+FFFD where its bytes are not UTF-8) and, only then, as its bytes.
QVariant PathText(const std::string& path) {
    return path.empty() ? QVariant(QMetaType::fromType<QString>()) : Text(path);
}
QVariant PathBytes(const std::string& path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    if (QString::fromUtf8(bytes).toUtf8() == bytes) return QVariant(QMetaType::fromType<QByteArray>());
    return bytes;
}
// The path back from its two columns.
std::string PathOf(const QVariant& text, const QVariant& bytes) {
    if (!bytes.isNull()) return bytes.toByteArray().toStdString();
    return text.isNull() ? std::string() : Str(text);
}
// The path a user opens (the archive's copy when there is one), from text and bytes of both.
std::string OpenPathOf(const QVariant& path, const QVariant& path_bytes,
                       const QVariant& archive, const QVariant& archive_bytes) {
    return archive.isNull() ? PathOf(path, path_bytes) : PathOf(archive, archive_bytes);
}

// Appends " AND column >= ?" style conditions for an optional range; a UTC bound compares the
// column's time less its record's shift (`r.utc_shift_ms`).
void RangeConditions(const TimeRange& r, const char* from_column, const char* to_column,
                     QString* sql, QVariantList* values) {
    auto side = [&](LocalMs bound, bool utc, const char* column, const char* op) {
        if (bound == kNoTime) return;
        *sql += utc ? QStringLiteral(" AND %1 - r.utc_shift_ms %2 ?").arg(QLatin1String(column), QLatin1String(op))
                    : QStringLiteral(" AND %1 %2 ?").arg(QLatin1String(column), QLatin1String(op));
        *values << Int(bound);
    };
    side(r.from, r.from_utc, from_column, ">=");
    side(r.to, r.to_utc, to_column, "<=");
}

class SqlLibrary final : public Library {
public:
    bool Open(const QString& location, Access access, QString* error) {
        if (!c_.Open(location, error, access) || !PrepareSchema(c_, &version_, error)) return false;
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("SELECT value FROM kov_library WHERE key = 'spatial'"), {}, error))
            return false;
        spatial_ = q.next() ? Str(q.value(0)) : std::string();
        return true;
    }

    QString Describe() const override { return c_.describe(); }
    int SchemaVersion() const override { return version_; }
    bool ReadOnly() const override { return c_.read_only(); }
    std::string Spatial() const override { return spatial_; }

    bool Find(const std::string& sha256, StoredRecord* out, QString* error) override {
        std::vector<StoredRecord> rows;
        if (!SelectRecords(QStringLiteral(" WHERE r.sha256 = ?"), {Text(sha256)}, &rows, error))
            return false;
        if (rows.empty()) return false;
        if (out) *out = rows.front();
        return true;
    }

    bool Records(std::vector<StoredRecord>* out, QString* error) override {
        return SelectRecords(QStringLiteral(" ORDER BY r.start_ms, r.id"), {}, out, error);
    }

    bool Add(const std::string& source, const RecordFacts& facts, const std::string& archive_path,
             AddStatus* status, QString* error) override {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0;; ++attempt) {
            if (AddOnce(source, facts, archive_path, status, error)) return true;
            if (!c_.last_error_transient() || attempt >= 30) return false;
            // Another importer holds the lock or won a conflict: wait a little and run the
            // whole record again.
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::uniform_int_distribution<int>(5, 20 + 10 * attempt)(rng)));
        }
    }

    bool SetArchivePath(const std::string& sha256, const std::string& archive_path,
                        QString* error) override {
        QSqlQuery q;
        return c_.Exec(q, QStringLiteral("UPDATE records SET archive_path = ?, archive_path_bytes = ?"
                                         " WHERE sha256 = ? AND archive_path IS NULL"),
                       {PathText(archive_path), PathBytes(archive_path), Text(sha256)}, error);
    }

    bool TripPieces(const TimeRange& range, const std::string& source, std::vector<TripPiece>* out,
                    QString* error) override {
        // The labels once, not per record: a trip list reads every record row.
        std::map<int64_t, std::string> labels;
        {
            QSqlQuery q;
            if (!c_.Exec(q, QStringLiteral("SELECT id, label FROM sources"), {}, error)) return false;
            while (q.next()) labels[q.value(0).toLongLong()] = Str(q.value(1));
        }
        QString sql = QStringLiteral(
            "SELECT r.id, r.source_id, COALESCE(r.archive_path, r.path), r.start_ms, r.end_ms,"
            " r.distance_m, r.top_speed_kmh, r.events, r.first_lat, r.first_lon, r.last_lat,"
            " r.last_lon, r.min_lat, r.min_lon, r.max_lat, r.max_lon,"
            " CASE WHEN r.archive_path IS NULL THEN r.path_bytes ELSE r.archive_path_bytes END,"
            " r.utc_shift_ms FROM records r WHERE r.start_ms IS NOT NULL AND r.end_ms IS NOT NULL");
        QVariantList values;
        RangeConditions(range, "r.end_ms", "r.start_ms", &sql, &values);
        if (!source.empty()) {
            sql += QStringLiteral(" AND r.source_id = (SELECT id FROM sources WHERE label = ?)");
            values << Text(source);
        }
        sql += QStringLiteral(" ORDER BY r.source_id, r.start_ms, r.id");
        std::vector<SqlValue> bound;
        for (const QVariant& v : values) {
            if (v.typeId() == QMetaType::QString) bound.push_back(Str(v));
            else bound.push_back(int64_t(v.toLongLong()));
        }
        std::string why;
        if (!ReadTripPieces(c_.db(), c_.dialect(), sql.toStdString(), bound, labels, out, &why)) {
            *error = c_.describe() + QStringLiteral(": ") + QString::fromStdString(why);
            return false;
        }
        return true;
    }

    bool PointsInBox(double min_lat, double min_lon, double max_lat, double max_lon,
                     const TimeRange& range, std::vector<PassPoint>* out, QString* error) override {
        QString sql = QStringLiteral(
            "SELECT p.record_id, r.path, r.archive_path, p.t, p.lat, p.lon, p.speed_kmh,"
            " p.picture_index, r.path_bytes, r.archive_path_bytes, r.utc_shift_ms FROM ");
        QVariantList values;
        if (c_.dialect() == Dialect::Sqlite) {
            sql += QStringLiteral(
                "route_rtree b JOIN route_points p ON p.id = b.id"
                " JOIN records r ON r.id = p.record_id"
                " WHERE b.max_lat >= ? AND b.min_lat <= ? AND b.max_lon >= ? AND b.min_lon <= ?");
            values << min_lat << max_lat << min_lon << max_lon;
        } else {
            sql += QStringLiteral(
                "route_points p JOIN records r ON r.id = p.record_id"
                " WHERE point(p.lon, p.lat) <@ box(point(?, ?), point(?, ?))");
            values << min_lon << min_lat << max_lon << max_lat;
        }
        // The R*Tree keeps its corners rounded outwards; the exact figures decide.
        sql += QStringLiteral(" AND p.lat >= ? AND p.lat <= ? AND p.lon >= ? AND p.lon <= ?");
        values << min_lat << max_lat << min_lon << max_lon;
        RangeConditions(range, "p.t", "p.t", &sql, &values);
        return ReadPassPoints(sql, values, out, error);
    }

    bool PointsNear(double lat, double lon, double radius_m, const TimeRange& range,
                    std::vector<PassPoint>* out, QString* error) override {
        if (spatial_ != "postgis") {
            double a, b, c, d;
            BoxAround(lat, lon, radius_m, &a, &b, &c, &d);
            return PointsInBox(a, b, c, d, range, out, error);
        }
        // The geography's distance on the spheroid, a little wide: the caller's decides.
        QString sql = QStringLiteral(
            "SELECT p.record_id, r.path, r.archive_path, p.t, p.lat, p.lon, p.speed_kmh,"
            " p.picture_index, r.path_bytes, r.archive_path_bytes, r.utc_shift_ms"
            " FROM route_points p JOIN records r ON r.id = p.record_id"
            " WHERE ST_DWithin(p.geom::geography, ST_SetSRID(ST_MakePoint(?, ?), 4326)::geography, ?)");
        QVariantList values{lon, lat, radius_m * 1.01 + 1};
        RangeConditions(range, "p.t", "p.t", &sql, &values);
        return ReadPassPoints(sql, values, out, error);
    }

    bool Route(int64_t record_id, std::vector<RoutePoint>* out, QString* error) override {
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("SELECT t, lat, lon, speed_kmh, picture_index FROM "
                                       "route_points WHERE record_id = ? ORDER BY t"),
                     {Int(record_id)}, error))
            return false;
        out->clear();
        while (q.next())
            out->push_back(RoutePoint{q.value(0).toLongLong(), q.value(1).toDouble(),
                                      q.value(2).toDouble(), q.value(3).toDouble(),
                                      q.value(4).toLongLong()});
        return true;
    }

    bool Events(const TimeRange& range, const std::string& axis, const std::string& kind,
                std::vector<EventHit>* out, QString* error) override {
        QString sql = QStringLiteral(
            "SELECT r.path, r.archive_path, e.t, e.picture_index, e.axis, e.peak_mg,"
            " r.path_bytes, r.archive_path_bytes, r.utc_shift_ms, e.kind, e.duration_ms,"
            " e.peak_picture_index, e.peak_reading_mg FROM events e JOIN records r ON r.id = e.record_id WHERE e.t IS NOT NULL");
        QVariantList values;
        RangeConditions(range, "e.t", "e.t", &sql, &values);
        if (!axis.empty()) {
            sql += QStringLiteral(" AND e.axis = ?");
            values << Text(axis);
        }
        if (!kind.empty()) {
            sql += QStringLiteral(" AND e.kind = ?");
            values << Text(kind);
        }
        sql += QStringLiteral(" ORDER BY e.t, r.id, e.picture_index");
        QSqlQuery q;
        if (!Run(q, sql, values, error)) return false;
        out->clear();
        while (q.next()) {
            EventHit h;
            h.path = OpenPathOf(q.value(0), q.value(6), q.value(1), q.value(7));
            h.event = EventRow{q.value(2).toLongLong(), q.value(3).toLongLong(), Str(q.value(4)),
                               q.value(5).toInt()};
            h.utc_shift_ms = q.value(8).toLongLong();
            h.event.kind = Str(q.value(9));
            h.event.duration_ms = q.value(10).isNull() ? -1 : q.value(10).toLongLong();
            h.event.peak_picture_index = q.value(11).isNull() ? -1 : q.value(11).toLongLong();
            if (!q.value(12).isNull()) h.event.peak_reading_mg = q.value(12).toInt();
            out->push_back(std::move(h));
        }
        return true;
    }

    bool ReplaceBookmarks(const std::string& sha256, const std::vector<Bookmark>& marks,
                          QString* error) override {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0;; ++attempt) {
            if (ReplaceOnce(sha256, marks, error)) return true;
            if (!c_.last_error_transient() || attempt >= 30) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::uniform_int_distribution<int>(5, 20 + 10 * attempt)(rng)));
        }
    }

    bool Bookmarks(const std::string& sha256, std::vector<Bookmark>* out, QString* error) override {
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("SELECT sha256, picture_index, note FROM bookmarks "
                                       "WHERE sha256 = ? ORDER BY picture_index"),
                     {Text(sha256)}, error))
            return false;
        out->clear();
        while (q.next())
            out->push_back(Bookmark{Str(q.value(0)), q.value(1).toLongLong(), Str(q.value(2))});
        return true;
    }

    bool ChangeStamp(std::string* stamp, QString* error) override {
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("SELECT COUNT(*), MAX(id), COUNT(archive_path) FROM records"),
                     {}, error) ||
            !q.next())
            return false;
        *stamp = Str(q.value(0)) + "/" + Str(q.value(1)) + "/" + Str(q.value(2));
        return true;
    }

    bool CheckCatalogue(bool quick, std::vector<CatalogueProblem>* problems,
                        QString* error) override {
        problems->clear();
        QSqlQuery q;
        if (c_.dialect() == Dialect::Sqlite) {
            const QString check = quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check");
            QString why;
            if (!c_.Exec(q, QStringLiteral("PRAGMA ") + check, {}, &why)) {
                // Too damaged even to be checked.
                problems->push_back({check.toStdString(), why.toStdString()});
            } else {
                while (q.next())
                    if (const QString line = q.value(0).toString(); line != QLatin1String("ok"))
                        problems->push_back({check.toStdString(), line.toStdString()});
            }
        }
        // Past the indexes: a unique index that lost rows would hide the doubles it let in.
        const bool lite = c_.dialect() == Dialect::Sqlite;
        if (!lite && !(c_.Begin(error) && c_.Exec(QStringLiteral("SET LOCAL enable_indexscan = off"), error) &&
                       c_.Exec(QStringLiteral("SET LOCAL enable_indexonlyscan = off"), error) &&
                       c_.Exec(QStringLiteral("SET LOCAL enable_bitmapscan = off"), error))) {
            c_.Rollback();
            return false;
        }
        QString why;
        const bool read = c_.Exec(q, QStringLiteral("SELECT sha256, COUNT(*) FROM records %1 GROUP BY "
                                                    "sha256 HAVING COUNT(*) > 1 ORDER BY sha256")
                                         .arg(lite ? QStringLiteral("NOT INDEXED") : QString()),
                                  {}, &why);
        while (read && q.next())
            problems->push_back({"doubles", Str(q.value(0)) + " is stored " +
                                                std::to_string(q.value(1).toLongLong()) + " times"});
        q = QSqlQuery();
        if (!lite) c_.Rollback();
        if (!read) problems->push_back({"doubles", why.toStdString()});
        return true;
    }

private:
    bool ReadPassPoints(QString sql, const QVariantList& values, std::vector<PassPoint>* out,
                        QString* error) {
        sql += QStringLiteral(" ORDER BY p.record_id, p.t");
        QSqlQuery q;
        if (!Run(q, sql, values, error)) return false;
        out->clear();
        while (q.next()) {
            PassPoint p;
            p.record_id = q.value(0).toLongLong();
            p.path = OpenPathOf(q.value(1), q.value(8), q.value(2), q.value(9));
            p.point = RoutePoint{q.value(3).toLongLong(), q.value(4).toDouble(),
                                 q.value(5).toDouble(), q.value(6).toDouble(),
                                 q.value(7).toLongLong()};
            p.utc_shift_ms = q.value(10).toLongLong();
            out->push_back(std::move(p));
        }
        return true;
    }

    bool ReplaceOnce(const std::string& sha256, const std::vector<Bookmark>& marks, QString* error) {
        if (!c_.Begin(error)) return false;
        QSqlQuery q;
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        bool ok = c_.Exec(q, QStringLiteral("DELETE FROM bookmarks WHERE sha256 = ?"), {Text(sha256)}, error) &&
                  InsertRows(QStringLiteral("INSERT INTO bookmarks (sha256, picture_index, note, "
                                            "created_at) VALUES "),
                             QStringLiteral("(?, ?, ?, ?)"), marks,
                             [&](QSqlQuery& row, const Bookmark& b) {
                                 row.addBindValue(QString::fromStdString(sha256));
                                 row.addBindValue(qlonglong(b.picture_index));
                                 row.addBindValue(QString::fromStdString(b.note));
                                 row.addBindValue(now);
                             },
                             error);
        if (!ok) {
            c_.Rollback();
            return false;
        }
        return c_.Commit(error);
    }

    bool Run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error) {
        q = QSqlQuery(c_.db());
        q.setForwardOnly(true);
        if (!q.prepare(sql)) return Failed(q, error);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) return Failed(q, error);
        return true;
    }
    bool Failed(QSqlQuery& q, QString* error) { return c_.Fail(q.lastError(), error); }

    bool SelectRecords(const QString& tail, std::initializer_list<QVariant> values,
                       std::vector<StoredRecord>* out, QString* error) {
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("SELECT r.id, r.sha256, r.size, r.path, r.archive_path,"
                                       " s.label, r.start_ms, r.end_ms, r.path_bytes, r.archive_path_bytes"
                                       " FROM records r"
                                       " JOIN sources s ON s.id = r.source_id") + tail,
                     values, error))
            return false;
        out->clear();
        while (q.next()) {
            StoredRecord r;
            r.id = q.value(0).toLongLong();
            r.sha256 = Str(q.value(1));
            r.size = q.value(2).toLongLong();
            r.path = PathOf(q.value(3), q.value(8));
            r.archive_path = PathOf(q.value(4), q.value(9));
            r.source = Str(q.value(5));
            r.start = TimeOf(q.value(6));
            r.end = TimeOf(q.value(7));
            out->push_back(std::move(r));
        }
        return true;
    }

    bool AddOnce(const std::string& source, const RecordFacts& f, const std::string& archive_path,
                 AddStatus* status, QString* error) {
        if (!c_.Begin(error)) return false;
        const bool ok = AddInTransaction(source, f, archive_path, status, error);
        if (!ok) {
            c_.Rollback();  // keeps the failure's transient flag
            return false;
        }
        return c_.Commit(error);
    }

    bool AddInTransaction(const std::string& source, const RecordFacts& f,
                          const std::string& archive_path, AddStatus* status, QString* error) {
        QSqlQuery q;
        if (!c_.Exec(q, QStringLiteral("INSERT INTO sources (label) VALUES (?) "
                                       "ON CONFLICT (label) DO NOTHING"),
                     {Text(source)}, error) ||
            !c_.Exec(q, QStringLiteral("SELECT id FROM sources WHERE label = ?"), {Text(source)},
                     error))
            return false;
        if (!q.next()) {
            *error = c_.describe() + QStringLiteral(": the source was not stored");
            return false;
        }
        const qlonglong source_id = q.value(0).toLongLong();
        const bool fix = f.first_fix.has_value();
        const QVariant no_real = NullReal();
        const ClockColumns clock = ClockColumnsOf(f);
        if (!c_.Exec(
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
        if (!InsertRoute(id, f.route, error) || !InsertEvents(id, f.events, error)) return false;
        *status = AddStatus::Added;
        return true;
    }

    // Many rows per statement: a round trip per point would dominate on a server.
    template <class Row, class Bind>
    bool InsertRows(const QString& head, const QString& one_row, const std::vector<Row>& rows,
                    Bind bind, QString* error) {
        constexpr size_t kBatch = 200;
        for (size_t at = 0; at < rows.size(); at += kBatch) {
            const size_t n = std::min(kBatch, rows.size() - at);
            QString sql = head;
            for (size_t i = 0; i < n; ++i) sql += (i ? QStringLiteral(", ") : QString()) + one_row;
            QSqlQuery q(c_.db());
            if (!q.prepare(sql)) return Failed(q, error);
            for (size_t i = 0; i < n; ++i) bind(q, rows[at + i]);
            if (!q.exec()) return Failed(q, error);
        }
        return true;
    }

    bool InsertRoute(qlonglong id, const std::vector<RoutePoint>& route, QString* error) {
        const bool postgis = spatial_ == "postgis";
        if (!InsertRows(postgis ? QStringLiteral("INSERT INTO route_points (record_id, t, lat, lon, "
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
            return c_.Exec(q, QStringLiteral("UPDATE records SET route = (SELECT ST_MakeLine(geom ORDER BY t)"
                                             " FROM route_points WHERE record_id = ?) WHERE id = ?"),
                           {id, id}, error);
        }
        if (c_.dialect() != Dialect::Sqlite || route.empty()) return true;
        QSqlQuery q;
        return c_.Exec(q, QStringLiteral("INSERT INTO route_rtree (id, min_lat, max_lat, min_lon, "
                                         "max_lon) SELECT id, lat, lat, lon, lon FROM route_points"
                                         " WHERE record_id = ?"),
                       {id}, error);
    }

    bool InsertEvents(qlonglong id, const std::vector<EventRow>& events, QString* error) {
        return InsertRows(QStringLiteral("INSERT INTO events (record_id, t, picture_index, axis, "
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

    SqlConnection c_;
    int version_ = 0;
    std::string spatial_;
};

}  // namespace

std::unique_ptr<Library> OpenSqlLibrary(const QString& location, QString* error, Access access) {
    auto lib = std::make_unique<SqlLibrary>();
    if (!lib->Open(location, access, error)) return nullptr;
    return lib;
}

}  // namespace kov::library
