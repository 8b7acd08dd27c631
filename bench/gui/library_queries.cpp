// The library's questions on a large catalogue, both backends in one run: `near` over
// KOV_BENCH_ROUTE_HOURS hours of route points (10000; one-minute records driving through one
// city, rows synthesized in the database) and `trips` over KOV_BENCH_TRIP_RECORDS records
// (100000). Each is set against a reference timed in the same run: one record read by its key
// (near) and a plain read of the records' rows (trips). PostgreSQL when KOV_BENCH_PG_URI (or
// KOV_TEST_PG_URI) names a server, and with PostGIS when KOV_BENCH_POSTGIS_URI names a database
// that has the extension; each run uses a schema of its own there.
#include <QCoreApplication>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/sql_connection.h"
#include "library/trips.h"

namespace {

using Clock = std::chrono::steady_clock;
using kov::library::Dialect;
using kov::library::SqlConnection;

// Elapsed time since t0 in fractional milliseconds, from the steady clock, so a change of the
// system time during a run does not distort it.
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// An unset variable and an empty one both give the fallback; other text goes through atol, which
// reads the leading digits.
long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

constexpr long long kBase = 1798000000000LL;  // a day in 2026, as the library counts time

// Runs one statement and prints the database's error to stderr on failure, so callers just pass
// the false on. The number of values picks the SqlConnection overload: with none, the text goes
// straight to the server, otherwise the values are bound to the ? marks in order.
bool run(SqlConnection& c, const QString& sql, std::initializer_list<QVariant> values) {
    QSqlQuery q;
    QString error;
    // Statements without values (DDL among them) are not prepared.
    if (values.size() == 0 ? !c.Exec(sql, &error) : !c.Exec(q, sql, values, &error)) {
        std::fprintf(stderr, "bench_library_queries: %s\n", error.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// `count` one-minute records, a second apart unless every `trip_every`-th starts 10 minutes
// later; with `route`, 60 points each along a line north, the lines on a grid over the city.
bool fill(SqlConnection& c, long count, long trip_every, bool route, bool postgis) {
    const bool pg = c.dialect() == Dialect::Postgres;
    const QString numbers = pg ? QStringLiteral("SELECT generate_series(CAST(0 AS BIGINT), CAST(? AS BIGINT) - 1) AS i")
                               : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                                "SELECT i + 1 FROM n WHERE i + 1 < ?) SELECT i FROM n");
    const QString start = QStringLiteral("(CAST(? AS BIGINT) + i * 61000 + (i / CAST(? AS BIGINT)) * 600000)");
    if (!run(c, QStringLiteral("INSERT INTO sources (label) VALUES ('bench')"), {}) ||
        !run(c, QStringLiteral(
                    "INSERT INTO records (sha256, size, source_id, path, name, kind, start_ms,"
                    " end_ms, seconds, pictures, width, height, has_gps, damaged_stretches,"
                    " cut_at_end, distance_m, top_speed_kmh, events, first_t, first_lat,"
                    " first_lon, last_t, last_lat, last_lon, min_lat, min_lon, max_lat, max_lon,"
                    " imported_at) SELECT 'bench' || i, 1, 1, '/bench/' || i || '.doz',"
                    " i || '.doz', 'continuous', %1, %1 + 60000, 60, 1800, 640, 480, 1 = 1, 0, 1 = 0,"
                    " 660, 40, i % 3, %1, 37.0, 126.5, %1 + 59000, 37.0059, 126.5, 37.0,"
                    " 126.5, 37.0059, 126.5, '2026-12-18T00:00:00Z' FROM (%2) AS numbers")
                    .arg(start, numbers),
             {qlonglong(kBase), qlonglong(trip_every), qlonglong(kBase), qlonglong(trip_every),
              qlonglong(kBase), qlonglong(trip_every), qlonglong(kBase), qlonglong(trip_every),
              qlonglong(count)}))
        return false;
    if (!route) return true;
    if (pg && !run(c, QStringLiteral("DROP INDEX route_points_place"), {})) return false;
    const QString seconds = pg ? QStringLiteral("SELECT generate_series(0, 59) AS s")
                               : QStringLiteral("WITH RECURSIVE n(s) AS (SELECT 0 UNION ALL "
                                                "SELECT s + 1 FROM n WHERE s < 59) SELECT s FROM n");
    if (!run(c, QStringLiteral(
                    "INSERT INTO route_points (record_id, t, lat, lon, speed_kmh, picture_index)"
                    " SELECT r.id, r.start_ms + n.s * 1000,"
                    " 37.0 + (r.id % 800) * 0.00075 + n.s * 0.0001,"
                    " 126.5 + ((r.id / 800) % 800) * 0.00075, 40, n.s * 30"
                    " FROM records r CROSS JOIN (%1) AS n").arg(seconds), {}))
        return false;
    if (postgis &&
        (!run(c, QStringLiteral("DROP INDEX route_points_geography"), {}) ||
         !run(c, QStringLiteral("UPDATE route_points SET geom = ST_SetSRID(ST_MakePoint(lon, lat), 4326)"), {}) ||
         !run(c, QStringLiteral("CREATE INDEX route_points_geography ON route_points USING gist "
                                "((geom::geography))"), {})))
        return false;
    if (pg)
        return run(c, QStringLiteral("CREATE INDEX route_points_place ON route_points USING gist "
                                     "(point(lon, lat))"), {}) &&
               run(c, QStringLiteral("ANALYZE"), {});
    return run(c, QStringLiteral("INSERT INTO route_rtree (id, min_lat, max_lat, min_lon, max_lon)"
                                 " SELECT id, lat, lat, lon, lon FROM route_points"), {}) &&
           run(c, QStringLiteral("ANALYZE"), {});
}

// Results of one backend: passes is a sum over the near queries, while trips is replaced in each
// round.
struct Figures {
    double near_ms = 0, lookup_ms = 0, trips_ms = 0, read_ms = 0;
    size_t passes = 0, trips = 0;
};

bool measure(const std::string& name, const QString& near_loc, const QString& trips_loc,
             long hours, long trip_records) {
    Figures f;
    QString error;
    const long route_records = hours * 60;
    {
        auto lib = kov::library::OpenLibrary(near_loc, &error);
        SqlConnection c;
        if (!lib || !c.Open(near_loc, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return false;
        }
        const auto t0 = Clock::now();
        if (!fill(c, route_records, 1000000000, true, lib->Spatial() == "postgis")) return false;
        std::printf("%s_route_rows_made_s: %.1f (%ld points)\n", name.c_str(), ms_since(t0) / 1000,
                    route_records * 60);
        std::mt19937 rng(7);
        constexpr int kQueries = 50;
        std::vector<double> near, lookup;
        for (int q = 0; q < kQueries; ++q) {
            const long id = 1 + long(rng() % uint32_t(route_records));
            const double lat = 37.0 + (id % 800) * 0.00075 + (rng() % 60) * 0.0001;
            const double lon = 126.5 + ((id / 800) % 800) * 0.00075;
            auto t = Clock::now();
            std::vector<kov::library::Pass> passes;
            if (!kov::library::FindPasses(*lib, lat, lon, 100, {}, &passes, &error)) {
                std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
                return false;
            }
            near.push_back(ms_since(t));
            f.passes += passes.size();
            t = Clock::now();
            kov::library::StoredRecord r;
            lib->Find("bench" + std::to_string(id - 1), &r, &error);
            lookup.push_back(ms_since(t));
        }
        std::sort(near.begin(), near.end());
        std::sort(lookup.begin(), lookup.end());
        f.near_ms = near[near.size() / 2];
        f.lookup_ms = lookup[lookup.size() / 2];
        std::printf("%s_near_ms_median: %.2f (max %.2f, %.1f passes a query)\n", name.c_str(),
                    f.near_ms, near.back(), double(f.passes) / kQueries);
        std::printf("%s_near_vs_lookup: %.1f\n", name.c_str(), f.near_ms / f.lookup_ms);
    }
    {
        auto lib = kov::library::OpenLibrary(trips_loc, &error);
        SqlConnection c;
        if (!lib || !c.Open(trips_loc, &error) || !fill(c, trip_records, 30, false, false)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return false;
        }
        double best_trips = 1e18, best_read = 1e18;
        for (int round = 0; round < 5; ++round) {
            auto t = Clock::now();
            std::vector<kov::library::Trip> trips;
            kov::library::FindTrips(*lib, {}, "", kov::library::kDefaultTripGapMs, &trips, &error);
            best_trips = std::min(best_trips, ms_since(t));
            f.trips = trips.size();
            t = Clock::now();
            QSqlQuery q;
            c.Exec(q, QStringLiteral("SELECT id, start_ms, end_ms FROM records"), {}, &error);
            long long sum = 0;
            while (q.next()) sum += q.value(0).toLongLong();
            best_read = std::min(best_read, ms_since(t));
            if (sum == 0) std::printf("(no rows)\n");
        }
        std::printf("%s_trips_ms: %.1f (%ld records, %zu trips)\n", name.c_str(), best_trips,
                    trip_records, f.trips);
        std::printf("%s_trips_vs_plain_read: %.2f\n", name.c_str(), best_trips / best_read);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long hours = env_number("KOV_BENCH_ROUTE_HOURS", 10000);
    const long trip_records = env_number("KOV_BENCH_TRIP_RECORDS", 100000);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kov_bench_library_" + QUuid::createUuid().toString(QUuid::Id128).toStdString());
    std::filesystem::create_directories(dir);
    bool ok = measure("sqlite", QString::fromStdString((dir / "near.sqlite").string()),
                      QString::fromStdString((dir / "trips.sqlite").string()), hours, trip_records);
    std::filesystem::remove_all(dir);
    const char* pg = std::getenv("KOV_BENCH_PG_URI");
    if (!pg || !*pg) pg = std::getenv("KOV_TEST_PG_URI");
    if (pg && *pg) {
        SqlConnection admin;
        QString error;
        const std::string tag = QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
        const std::string near_schema = "bench_near_" + tag, trips_schema = "bench_trips_" + tag;
        if (!admin.Open(QString::fromLocal8Bit(pg), &error) ||
            !admin.Exec(QString::fromStdString("CREATE SCHEMA " + near_schema), &error) ||
            !admin.Exec(QString::fromStdString("CREATE SCHEMA " + trips_schema), &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        const std::string base = std::string(pg) + (std::string(pg).find('?') == std::string::npos ? "?" : "&") +
                                 "options=-csearch_path%3D";
        ok = measure("postgres", QString::fromStdString(base + near_schema),
                     QString::fromStdString(base + trips_schema), hours, trip_records) && ok;
        admin.Exec(QString::fromStdString("DROP SCHEMA " + near_schema + " CASCADE"), &error);
        admin.Exec(QString::fromStdString("DROP SCHEMA " + trips_schema + " CASCADE"), &error);
        // With PostGIS: the database KOV_BENCH_POSTGIS_URI names (one that has the extension).
        const char* gis = std::getenv("KOV_BENCH_POSTGIS_URI");
        SqlConnection gis_admin;
        if (gis && *gis && gis_admin.Open(QString::fromLocal8Bit(gis), &error) &&
            gis_admin.Exec(QString::fromStdString("CREATE SCHEMA " + near_schema), &error) &&
            gis_admin.Exec(QString::fromStdString("CREATE SCHEMA " + trips_schema), &error)) {
            const std::string gbase = std::string(gis) + (std::string(gis).find('?') == std::string::npos ? "?" : "&") +
                                      "options=-csearch_path%3D";
            ok = measure("postgis", QString::fromStdString(gbase + near_schema + ",public"),
                         QString::fromStdString(gbase + trips_schema + ",public"), hours, trip_records) && ok;
            gis_admin.Exec(QString::fromStdString("DROP SCHEMA " + near_schema + " CASCADE"), &error);
            gis_admin.Exec(QString::fromStdString("DROP SCHEMA " + trips_schema + " CASCADE"), &error);
        } else {
            std::printf("postgis: skipped (no KOV_BENCH_POSTGIS_URI with the extension)\n");
        }
    } else {
        std::printf("postgres: skipped (no KOV_BENCH_PG_URI)\n");
    }
    return ok ? 0 : 1;
}
