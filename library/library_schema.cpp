#include "library/library_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "library/fleet_schema.h"
#include "library/library_schema_doc.h"
#include "library/library_views.h"
#include "library/record_clock.h"
#include "library/sql_connection.h"
#include "trip/driving_events.h"
#include "trip/recorder_clock.h"

namespace kov::library {

namespace {

// Types both databases read alike; only the generated key and bytes are spelt differently.
QString Ddl(Dialect d, QString sql) {
    const bool lite = d == Dialect::Sqlite;
    return sql
        .replace(QLatin1String("%ID%"), lite ? QLatin1String("INTEGER PRIMARY KEY")
                                             : QLatin1String("BIGSERIAL PRIMARY KEY"))
        .replace(QLatin1String("%BYTES%"), lite ? QLatin1String("BLOB") : QLatin1String("BYTEA"))
        .replace(QLatin1String("%UTC%"), lite ? QLatin1String("TEXT") : QLatin1String("TIMESTAMPTZ"));
}

// The order counts: a table must exist before another one REFERENCES it, so sources comes before
// records, and records before route_points and events. The UNIQUE on sha256 and on label is also
// what the importer's ON CONFLICT clauses rest on.
QStringList Version1(Dialect d) {
    QStringList s = {
        "CREATE TABLE sources (id %ID%, label TEXT NOT NULL UNIQUE)",
        "CREATE TABLE records ("
        " id %ID%, sha256 TEXT NOT NULL UNIQUE, size BIGINT NOT NULL,"
        " source_id BIGINT NOT NULL REFERENCES sources(id),"
        " path TEXT NOT NULL, archive_path TEXT, name TEXT NOT NULL, kind TEXT NOT NULL,"
        " start_ms BIGINT, end_ms BIGINT, seconds BIGINT NOT NULL, pictures BIGINT NOT NULL,"
        " width INTEGER NOT NULL, height INTEGER NOT NULL, has_gps INTEGER NOT NULL,"
        " damaged_stretches BIGINT NOT NULL, cut_at_end INTEGER NOT NULL,"
        " distance_m DOUBLE PRECISION NOT NULL, top_speed_kmh DOUBLE PRECISION NOT NULL,"
        " events BIGINT NOT NULL,"
        " first_t BIGINT, first_lat DOUBLE PRECISION, first_lon DOUBLE PRECISION,"
        " last_t BIGINT, last_lat DOUBLE PRECISION, last_lon DOUBLE PRECISION,"
        " min_lat DOUBLE PRECISION, min_lon DOUBLE PRECISION,"
        " max_lat DOUBLE PRECISION, max_lon DOUBLE PRECISION,"
        " imported_at TEXT NOT NULL)",
        "CREATE INDEX records_by_source_start ON records (source_id, start_ms)",
        "CREATE INDEX records_by_start ON records (start_ms)",
        "CREATE TABLE route_points ("
        " id %ID%, record_id BIGINT NOT NULL REFERENCES records(id) ON DELETE CASCADE,"
        " t BIGINT NOT NULL, lat DOUBLE PRECISION NOT NULL, lon DOUBLE PRECISION NOT NULL,"
        " speed_kmh DOUBLE PRECISION NOT NULL, picture_index BIGINT NOT NULL)",
        "CREATE INDEX route_points_by_record ON route_points (record_id, t)",
        "CREATE TABLE events ("
        " id %ID%, record_id BIGINT NOT NULL REFERENCES records(id) ON DELETE CASCADE,"
        " t BIGINT, picture_index BIGINT NOT NULL, axis TEXT NOT NULL, peak_mg INTEGER NOT NULL)",
        "CREATE INDEX events_by_time ON events (t)",
        "CREATE INDEX events_by_record ON events (record_id)",
    };
    // The spatial index over the route points: SQLite's R*Tree module (kept by the importer
    // with the same ids), PostgreSQL's GiST over the built-in point type.
    if (d == Dialect::Sqlite)
        s << "CREATE VIRTUAL TABLE route_rtree USING rtree(id, min_lat, max_lat, min_lon, max_lon)";
    else
        s << "CREATE INDEX route_points_place ON route_points USING gist (point(lon, lat))";
    return s;
}

// Bookmarks are tied to the file's hash and not to records.id, so a file can have bookmarks
// without being in the catalogue. The UNIQUE pair allows one note per picture: a list naming the
// same picture twice fails to insert.
QStringList Version2(Dialect) {
    return {
        "CREATE TABLE bookmarks ("
        " id %ID%, sha256 TEXT NOT NULL, picture_index BIGINT NOT NULL, note TEXT NOT NULL,"
        " created_at TEXT NOT NULL, UNIQUE (sha256, picture_index))",
    };
}

// Trips read every record in (source, start, id) order: with the id in the index the server
// walks it instead of sorting all rows (on disk once they pass its sort memory).
QStringList Version3(Dialect) {
    // The new index begins with the same two columns, so lookups by source and start are still
    // served once the old one is gone.
    return {
        "DROP INDEX records_by_source_start",
        "CREATE INDEX records_by_source_start_id ON records (source_id, start_ms, id)",
    };
}

// A path's bytes when they are not UTF-8 (the text column then shows them with U+FFFD): the
// file system's name comes back exactly. Null for every other path, and for the rows written
// before, whose text is what they had.
QStringList Version4(Dialect) {
    return {
        "ALTER TABLE records ADD COLUMN path_bytes %BYTES%",
        "ALTER TABLE records ADD COLUMN archive_path_bytes %BYTES%",
    };
}

// Each record's clock against UTC, and its start and end in UTC (timestamptz on the server;
// ISO 8601 text with Z on SQLite, which sorts as time and which SQLite's date functions read).
QStringList Version5(Dialect) {
    return {
        "ALTER TABLE records ADD COLUMN utc_offset_min INTEGER",
        "ALTER TABLE records ADD COLUMN clock_drift_s DOUBLE PRECISION",
        "ALTER TABLE records ADD COLUMN clock_source TEXT",
        "ALTER TABLE records ADD COLUMN clock_zone TEXT",
        "ALTER TABLE records ADD COLUMN utc_shift_ms BIGINT",
        "ALTER TABLE records ADD COLUMN start_utc %UTC%",
        "ALTER TABLE records ADD COLUMN end_utc %UTC%",
    };
}

// The records imported before: the route keeps no GPS time, so the upgrading machine's zone at
// each record's start, marked as such.
bool FillClocks(SqlConnection& c, QString* error) {
    QSqlQuery q;
    if (!c.Exec(q, QStringLiteral("SELECT id, start_ms, end_ms FROM records WHERE clock_source IS NULL"),
                {}, error))
        return false;
    struct Row { qlonglong id; LocalMs start, end; };
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).isNull() ? kNoTime : q.value(1).toLongLong(),
                        q.value(2).isNull() ? kNoTime : q.value(2).toLongLong()});
    q = QSqlQuery();
    const std::string zone = system_zone_name();
    QSqlQuery u(c.db());
    if (!u.prepare(QStringLiteral("UPDATE records SET utc_offset_min = ?, clock_drift_s = 0, "
                                  "clock_source = ?, clock_zone = ?, utc_shift_ms = ?, "
                                  "start_utc = ?, end_utc = ? WHERE id = ?")))
        return c.Fail(u.lastError(), error);
    for (const Row& r : rows) {
        RecordFacts f;
        f.start = r.start;
        f.end = r.end;
        f.clock_source = kClockUpgradeZone;
        f.clock_zone = zone;
        SetZoneClock(&f);
        const ClockColumns cols = ClockColumnsOf(f);
        u.addBindValue(cols.offset_min);
        u.addBindValue(cols.source);
        u.addBindValue(cols.zone);
        u.addBindValue(cols.shift_ms);
        u.addBindValue(cols.start_utc);
        u.addBindValue(cols.end_utc);
        u.addBindValue(r.id);
        if (!u.exec()) return c.Fail(u.lastError(), error);
    }
    return true;
}

// Whole events: the kind, how long, and the peak's picture and reading. Events imported before
// get their kind from the axis and the sign and size of the peak (the default impact
// threshold); their duration and peak stay unknown (NULL).
QStringList Version6(Dialect) {
    return {
        "ALTER TABLE events ADD COLUMN kind TEXT",
        "ALTER TABLE events ADD COLUMN duration_ms BIGINT",
        "ALTER TABLE events ADD COLUMN peak_picture_index BIGINT",
        "ALTER TABLE events ADD COLUMN peak_reading_mg INTEGER",
        QStringLiteral("UPDATE events SET kind = CASE"
                       " WHEN abs(peak_mg) >= %1 THEN 'impact'"
                       " WHEN axis = 'x' THEN 'cornering' WHEN axis = 'z' THEN 'bump'"
                       " WHEN peak_mg < 0 THEN 'braking' ELSE 'acceleration' END WHERE kind IS NULL")
            .arg(EventSettings{}.impact_mg),
        "CREATE INDEX events_by_kind ON events (kind, t)",
    };
}

// Proper types on the server (booleans, times), the analysts' views, and on the server a
// comment on every table, view and column (the same text as docs/library-schema.md).
QStringList Version7(Dialect d) {
    QStringList s;
    if (d == Dialect::Postgres)
        s << "ALTER TABLE records ALTER COLUMN has_gps TYPE BOOLEAN USING has_gps <> 0"
          << "ALTER TABLE records ALTER COLUMN cut_at_end TYPE BOOLEAN USING cut_at_end <> 0"
          << "ALTER TABLE records ALTER COLUMN imported_at TYPE TIMESTAMPTZ USING imported_at::timestamptz"
          << "ALTER TABLE bookmarks ALTER COLUMN created_at TYPE TIMESTAMPTZ USING created_at::timestamptz";
    // SQLite's kov_trips reads trip_links, which comes with it in version 10.
    for (const QString& v : ViewStatements(d))
        if (d == Dialect::Postgres || !v.startsWith(QLatin1String("CREATE VIEW kov_trips ")))
            s << v;
    if (d == Dialect::Postgres) s << CommentStatements(false);
    return s;
}

// The spatial index, chosen once and kept in kov_library (key spatial): on a server whose
// database has PostGIS (CREATE EXTENSION postgis, by its administrator) the points become
// geometry(Point, 4326) with a GiST index over their geography and each record's route a
// geometry(LineString, 4326), which the views show to GIS tools; else the R*Tree (SQLite) or
// the GiST index over the built-in point type.
bool SpatialStep(SqlConnection& c, QString* error) {
    QSqlQuery q;
    bool postgis = false;
    if (c.dialect() == Dialect::Postgres) {
        if (!c.Exec(q, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'postgis'"), {}, error))
            return false;
        postgis = q.next();
    }
    const QString spatial = c.dialect() == Dialect::Sqlite ? QStringLiteral("rtree")
                            : postgis                      ? QStringLiteral("postgis")
                                                           : QStringLiteral("builtin");
    if (!c.Exec(q, QStringLiteral("INSERT INTO kov_library (key, value) VALUES ('spatial', ?)"
                                   " ON CONFLICT (key) DO UPDATE SET value = excluded.value"), {spatial}, error))
        return false;
    if (!postgis) return true;
    QStringList s = {
        "ALTER TABLE route_points ADD COLUMN geom geometry(Point, 4326)",
        "UPDATE route_points SET geom = ST_SetSRID(ST_MakePoint(lon, lat), 4326)",
        "CREATE INDEX route_points_geography ON route_points USING gist ((geom::geography))",
        "ALTER TABLE records ADD COLUMN route geometry(LineString, 4326)",
        "UPDATE records r SET route = l.line FROM (SELECT record_id, ST_MakeLine(geom ORDER BY t) AS line"
        " FROM route_points GROUP BY record_id HAVING COUNT(*) > 1) l WHERE l.record_id = r.id",
    };
    s << PostgisViewStatements();
    for (const QString& sql : s)
        if (!c.Exec(sql, error)) return false;
    for (const QString& sql : CommentStatements(true))
        if (!c.Exec(sql, error)) return false;
    return true;
}

// SQLite: each record's link to the one before it, kept by triggers, and kov_trips made again to
// read it (the figures stay the same). The server works its trips out fast enough in the view.
QStringList Version10(Dialect d) {
    if (d == Dialect::Postgres) return {};
    QStringList s = TripLinkStatements();
    s << "DROP VIEW IF EXISTS kov_trips" << TripsView(d);
    return s;
}

struct Step {
    std::function<QStringList(Dialect)> ddl;
    bool (*fill)(SqlConnection&, QString*) = nullptr;  // run after the statements
};

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {{Version1}, {Version2}, {Version3}, {Version4},
                                            {Version5, FillClocks}, {Version6}, {Version7},
                                            {[](Dialect) { return QStringList(); }, SpatialStep},
                                            {FleetSchemaStatements, FleetSchemaFill}, {Version10}};
    return steps;
}

// On PostgreSQL just the current schema is looked at, so tables in other schemas do not count as
// foreign ones.
bool TableNames(SqlConnection& c, QStringList* names, QString* error) {
    QSqlQuery q;
    const QString sql =
        c.dialect() == Dialect::Sqlite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = current_schema()");
    if (!c.Exec(q, sql, {}, error)) return false;
    while (q.next()) *names << q.value(0).toString();
    return true;
}

// -1: no catalogue table.
bool StoredVersion(SqlConnection& c, int* version, QString* error) {
    QStringList names;
    if (!TableNames(c, &names, error)) return false;
    if (!names.contains(QStringLiteral("kov_library"))) {
        if (!names.isEmpty()) {
            *error = c.describe() + QStringLiteral(": holds other tables but no library; "
                                                   "left as it is");
            return false;
        }
        *version = -1;
        return true;
    }
    // A kov_library table without the schema_version row reads as version 0.
    QSqlQuery q;
    if (!c.Exec(q, QStringLiteral("SELECT value FROM kov_library WHERE key = ?"),
                {QStringLiteral("schema_version")}, error))
        return false;
    *version = q.next() ? q.value(0).toInt() : 0;
    return true;
}

// Several programs read and write one file: WAL lets readers go on beside the writer. The switch
// needs the file to itself, and SQLite does not wait for that: it is asked again while other
// programs open a new catalogue at the same moment.
bool SetWal(SqlConnection& c, QString* error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SqliteBusyTimeoutMs());
    for (;;) {
        QSqlQuery mode;
        QString why;
        const bool ran = c.Exec(mode, QStringLiteral("PRAGMA journal_mode=WAL"), {}, &why);
        const QString now = ran && mode.next() ? mode.value(0).toString() : QString();
        if (now.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            *error = ran ? c.describe() + QStringLiteral(": the library cannot be put in WAL mode "
                                                         "(journal mode %1)").arg(now)
                         : why;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool PrepareSchema(SqlConnection& c, int* version, QString* error) {
    int stored = 0;
    if (!StoredVersion(c, &stored, error)) return false;
    if (stored > kSchemaVersion) {
        *error = c.describe() + QStringLiteral(": the library was written by a newer program "
                                               "(schema version %1, this one knows %2); left as it is")
                                    .arg(stored).arg(kSchemaVersion);
        return false;
    }
    if (stored == kSchemaVersion) {
        *version = stored;
        return true;
    }
    if (c.read_only()) {
        *error = c.describe() + (stored < 0 ? QStringLiteral(": holds no library yet, and it cannot "
                                                             "be written here")
                                            : QStringLiteral(": the library (schema version %1) "
                                                             "must be brought up to version %2, "
                                                             "which needs it writable")
                                                  .arg(stored).arg(kSchemaVersion));
        return false;
    }
    if (c.dialect() == Dialect::Sqlite && !SetWal(c, error)) return false;
    // Two programs opening a new catalogue at once: the transaction (and on the server an
    // advisory lock) lets one build it; the other then finds it built.
    if (!c.Begin(error)) return false;
    QSqlQuery q;
    if (c.dialect() == Dialect::Postgres &&
        !c.Exec(q, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qlonglong(0x4b4f564c)}, error)) {
        c.Rollback();
        return false;
    }
    if (!StoredVersion(c, &stored, error)) {
        c.Rollback();
        return false;
    }
    if (stored < 0) {
        if (!c.Exec(QStringLiteral("CREATE TABLE kov_library (key TEXT PRIMARY KEY, value TEXT NOT NULL)"), error) ||
            !c.Exec(q, QStringLiteral("INSERT INTO kov_library (key, value) VALUES (?, ?)"),
                    {QStringLiteral("schema_version"), QStringLiteral("0")}, error)) {
            c.Rollback();
            return false;
        }
        stored = 0;
    }
    for (int v = stored; v < kSchemaVersion; ++v) {
        const Step& step = Steps()[size_t(v)];
        for (const QString& sql : step.ddl(c.dialect())) {
            if (!c.Exec(Ddl(c.dialect(), sql), error)) {
                c.Rollback();
                return false;
            }
        }
        if (step.fill && !step.fill(c, error)) {
            c.Rollback();
            return false;
        }
    }
    if (!c.Exec(q, QStringLiteral("UPDATE kov_library SET value = ? WHERE key = ?"),
                {QString::number(kSchemaVersion), QStringLiteral("schema_version")}, error) ||
        !c.Commit(error)) {
        c.Rollback();
        return false;
    }
    *version = kSchemaVersion;
    return true;
}

}  // namespace kov::library
