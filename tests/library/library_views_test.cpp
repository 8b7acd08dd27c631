// The three everyday questions answered in plain SQL through the views give what kovtool
// library gives: the trips of a day, the events per record, the records near a place.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <map>
#include <set>

#include "library/library_schema.h"
#include "tests/library/library_downgrade.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryViews : public LibraryBackendTest {
protected:
    std::vector<std::vector<QVariant>> Rows(const QString& sql, std::initializer_list<QVariant> values = {}) {
        library::SqlConnection c;
        QString error;
        EXPECT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        QSqlQuery q;
        EXPECT_TRUE(c.Exec(q, sql, values, &error)) << error.toStdString();
        std::vector<std::vector<QVariant>> out;
        while (q.next()) {
            out.emplace_back();
            for (int i = 0; i < q.record().count(); ++i) out.back().push_back(q.value(i));
        }
        return out;
    }

    // kov_trips (rows `where` picks) gives the trips kovtool library trips gives (`args`); their count.
    size_t ExpectTripsOfKovtool(const QString& where, std::vector<std::string> args) {
        args.insert(args.begin(), "trips");
        const auto trips = json_lines(kovtool_library(args).out);
        const auto rows = Rows(QStringLiteral("SELECT start_utc, distance_m, events, records FROM kov_trips %1"
                                              " ORDER BY start_utc").arg(where));
        EXPECT_EQ(rows.size(), trips.size());
        for (size_t i = 0; i < std::min(rows.size(), trips.size()); ++i) {
            const QString utc = rows[i][0].typeId() == QMetaType::QDateTime
                                    ? rows[i][0].toDateTime().toUTC().toString(Qt::ISODateWithMs)
                                    : rows[i][0].toString();
            EXPECT_EQ(utc.toStdString(), str(trips[i], "start_utc")) << i;
            EXPECT_NEAR(rows[i][1].toDouble(), trips[i].value("distance_m").toDouble(), 0.06) << i;
            EXPECT_EQ(rows[i][2].toInt(), trips[i].value("events").toInt()) << i;
            EXPECT_EQ(rows[i][3].toInt(), trips[i].value("records").toArray().size()) << i;
        }
        return rows.size();
    }
};
KOV_LIBRARY_BACKENDS(LibraryViews);

TEST_P(LibraryViews, TheEverydayQuestionsMatchKovtool) {
    TempDir card;
    for (int m : {0, 1, 2, 10, 11}) make_record(card, small_record(calendar_time(2026, 12, 18, 8, m, 0), 30));
    make_record(card, small_record(calendar_time(2026, 12, 19, 9, 0, 0), 30));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);

    // Which trips on a day.
    EXPECT_EQ(ExpectTripsOfKovtool(QStringLiteral("WHERE start_local >= '2026-12-18' AND start_local < '2026-12-19'"),
                                   {"--from", "2026-12-18", "--to", "2026-12-18"}),
              2u);

    // Events per record.
    std::map<std::string, int> per_record;
    for (const QJsonObject& e : json_lines(kovtool_library({"events"}).out)) ++per_record[str(e, "record")];
    std::map<std::string, int> from_view;
    for (const auto& r : Rows(QStringLiteral("SELECT file, COUNT(*) FROM kov_events GROUP BY file")))
        from_view[r[0].toString().toStdString()] = r[1].toInt();
    EXPECT_FALSE(per_record.empty());
    EXPECT_EQ(from_view, per_record);

    // Records near a place: a point of the route, 60 m around it.
    const auto first = Rows(QStringLiteral("SELECT latitude, longitude FROM kov_route ORDER BY point_id"));
    ASSERT_FALSE(first.empty());
    const double lat = first[first.size() / 2][0].toDouble(), lon = first[first.size() / 2][1].toDouble();
    std::set<std::string> near;
    char place[64];
    std::snprintf(place, sizeof place, "%.7f,%.7f", lat, lon);
    for (const QJsonObject& p : json_lines(kovtool_library({"near", place, "--radius", "60"}).out))
        near.insert(str(p, "record"));
    std::set<std::string> near_view;
    for (const auto& r : Rows(QStringLiteral(
             "SELECT DISTINCT k.file FROM kov_route p JOIN kov_records k ON k.record_id = p.record_id"
             " WHERE 2 * 6371008.8 * asin(sqrt(power(sin(radians(p.latitude - ?) / 2), 2) +"
             " cos(radians(?)) * cos(radians(p.latitude)) * power(sin(radians(p.longitude - ?) / 2), 2))) <= 60"),
             {lat, lat, lon}))
        near_view.insert(r[0].toString().toStdString());
    EXPECT_FALSE(near.empty());
    EXPECT_EQ(near_view, near);
}

// Records imported later that fill a gap, and records changed or removed in SQL, give the
// trips kovtool works out from the records as they are then; so does an upgraded catalogue.
TEST_P(LibraryViews, TripsFollowRecordsThatComeLateOrChange) {
    TempDir card;
    for (int m : {0, 10}) make_record(card, small_record(calendar_time(2026, 12, 18, 8, m, 0), 30));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    EXPECT_EQ(ExpectTripsOfKovtool({}, {}), 2u);

    for (int m : {8, 2, 6, 4}) make_record(card, small_record(calendar_time(2026, 12, 18, 8, m, 0), 30));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    EXPECT_EQ(ExpectTripsOfKovtool({}, {}), 1u);

    // The 8:04 record an hour later, and then the 8:08 one gone: 8:00-8:02, 8:06, 8:10, 9:04.
    const auto start = [&](int m) {
        return Rows(QStringLiteral("SELECT MIN(start_ms) FROM records")).at(0).at(0).toLongLong() + m * 60000LL;
    };
    const qlonglong at_4 = start(4), at_8 = start(8);
    Rows(QStringLiteral("UPDATE records SET start_ms = start_ms + 3600000, end_ms = end_ms + 3600000"
                        " WHERE start_ms = ?"), {at_4});
    EXPECT_EQ(ExpectTripsOfKovtool({}, {}), 3u);
    Rows(QStringLiteral("DELETE FROM events WHERE record_id IN (SELECT id FROM records WHERE start_ms = ?)"), {at_8});
    Rows(QStringLiteral("DELETE FROM route_points WHERE record_id IN (SELECT id FROM records WHERE start_ms = ?)"), {at_8});
    Rows(QStringLiteral("DELETE FROM records WHERE start_ms = ?"), {at_8});
    EXPECT_EQ(ExpectTripsOfKovtool({}, {}), 4u);

    // A catalogue from before the links gets them from its records when it is upgraded.
    downgrade_catalogue(location_, library::kFleetSchemaVersion);
    EXPECT_EQ(ExpectTripsOfKovtool({}, {}), 4u);
}

// The spatial index chosen for the catalogue, said by library info; with PostGIS the points and
// each record's route are geometry a GIS tool draws from the views.
TEST_P(LibraryViews, PostgisGeometryWhereTheServerHasIt) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 10));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    const auto info = json_lines(kovtool_library({"info"}).out);
    ASSERT_EQ(info.size(), 1u);
    const std::string expected = GetParam() == "sqlite" ? "rtree" : GetParam() == "postgis" ? "postgis" : "builtin";
    EXPECT_EQ(str(info[0], "spatial"), expected);
    EXPECT_EQ(info[0].value("schema_version").toInt(), library::kSchemaVersion);
    if (GetParam() != "postgis") return;
    const auto points = Rows(QStringLiteral("SELECT COUNT(*), COUNT(geom), MIN(ST_SRID(geom)) FROM kov_route"));
    EXPECT_GT(points[0][0].toInt(), 5);
    EXPECT_EQ(points[0][1].toInt(), points[0][0].toInt());
    EXPECT_EQ(points[0][2].toInt(), 4326);
    const auto route = Rows(QStringLiteral("SELECT ST_GeometryType(route), ST_NPoints(route) FROM kov_records"));
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(route[0][0].toString(), QStringLiteral("ST_LineString"));
    EXPECT_EQ(route[0][1].toInt(), points[0][0].toInt());
}

}  // namespace
}  // namespace kov::test
