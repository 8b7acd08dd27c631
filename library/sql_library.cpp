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
#include "library/catalogue_check.h"
#include "library/record_insert.h"
#include "library/sql_values.h"
#include "library/sql_connection.h"
#include "library/trip_pieces_read.h"
#include "library/trips.h"

namespace kov::library {

namespace {

using namespace sql;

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

    // False means either that the query failed or that the hash is not there. Just the first case
    // writes `error`, so a caller has to clear it beforehand to tell them apart. `out` may be null
    // when the question is merely whether the record exists.
    bool Find(const std::string& sha256, StoredRecord* out, QString* error) override {
        std::vector<StoredRecord> rows;
        if (!SelectRecords(QStringLiteral(" WHERE r.sha256 = ?"), {Text(sha256)}, &rows, error))
            return false;
        if (rows.empty()) return false;
        if (out) *out = rows.front();
        return true;
    }

    // Records without a start time go to one end of the list: first on SQLite and last on
    // PostgreSQL, which sort NULL differently.
    bool Records(std::vector<StoredRecord>* out, QString* error) override {
        return SelectRecords(QStringLiteral(" ORDER BY r.start_ms, r.id"), {}, out, error);
    }

    // Tries up to 31 times. Each attempt is a whole transaction that was rolled back on failure,
    // so repeating it cannot leave a record in twice or half stored.
    bool Add(const std::string& source, const RecordFacts& facts, const std::string& archive_path,
             AddStatus* status, QString* error) override {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0;; ++attempt) {
            if (AddOnce(source, facts, archive_path, status, error)) return true;
            // Other errors would come back the same on a second try, so they are returned at once;
            // `error` holds the last attempt's message.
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
            " r.utc_shift_ms, r.pictures FROM records r WHERE r.start_ms IS NOT NULL AND r.end_ms IS NOT NULL");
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

    // An id that is not in the catalogue gives true and an empty route, the same as a record
    // without fixes.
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

    // Retries as Add does. An attempt replaces the whole list, so running it again does not double
    // any bookmark.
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

    // A hash without bookmarks gives true and an empty list, whether or not the record is in the
    // catalogue.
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
        return CheckCatalogueOf(c_, quick, problems, error);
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
                  InsertRows(c_, QStringLiteral("INSERT INTO bookmarks (sha256, picture_index, note, "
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

    // Does the work of SqlConnection::Exec for conditions put together at run time, since an
    // initializer_list cannot be made from a QVariantList. Failures go through the connection's
    // Fail, so message and transient flag come out the same way.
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
                                       " s.label, r.start_ms, r.end_ms, r.path_bytes, r.archive_path_bytes,"
                                       " r.imported_at FROM records r"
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
            r.imported_at = Str(q.value(10));
            out->push_back(std::move(r));
        }
        return true;
    }

    bool AddOnce(const std::string& source, const RecordFacts& f, const std::string& archive_path,
                 AddStatus* status, QString* error) {
        if (!c_.Begin(error)) return false;
        const bool ok = InsertRecord(c_, spatial_ == "postgis", source, f, archive_path, status, error);
        if (!ok) {
            c_.Rollback();  // keeps the failure's transient flag
            return false;
        }
        return c_.Commit(error);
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
