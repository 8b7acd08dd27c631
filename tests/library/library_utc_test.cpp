// Each record's clock against UTC: from its GPS times, else the zone named at import; stored,
// printed beside the recorder's time, usable in --from / --to, and filled in for the records of
// a catalogue written before.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <cstdlib>

#include "tests/library/library_downgrade.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryUtc : public LibraryBackendTest {
protected:
    std::map<std::string, std::vector<QVariant>> Clocks() {  // name -> offset, drift, source, zone, start_utc
        library::SqlConnection c;
        QString error;
        EXPECT_TRUE(c.Open(QString::fromStdString(location_), &error)) << error.toStdString();
        QSqlQuery q;
        EXPECT_TRUE(c.Exec(q, QStringLiteral("SELECT name, utc_offset_min, clock_drift_s, clock_source,"
                                             " clock_zone, start_utc FROM records"), {}, &error))
            << error.toStdString();
        std::map<std::string, std::vector<QVariant>> out;
        while (q.next())
            out[q.value(0).toString().toStdString()] = {q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
        return out;
    }
};
KOV_LIBRARY_BACKENDS(LibraryUtc);

TEST_P(LibraryUtc, GpsOrTheNamedZoneGiveUtcEverywhere) {
    TempDir card;
    SynthOptions gps = small_record(calendar_time(2026, 12, 18, 8, 0, 0));
    gps.utc_offset_minutes = 9 * 60;
    gps.clock_drift_s = 3;
    SynthOptions no_gps = small_record(calendar_time(2026, 12, 18, 10, 0, 0));
    no_gps.gps = false;
    const std::string with = make_record(card, gps, "CONT_261218_080000.doz");
    const std::string without = make_record(card, no_gps, "CONT_261218_100000.doz");
    const RunResult r = kovtool_library({"import", "--tz", "America/New_York", card.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    auto clocks = Clocks();
    ASSERT_EQ(clocks.size(), 2u);
    const auto& g = clocks["CONT_261218_080000.doz"];
    EXPECT_EQ(g[0].toInt(), 540);
    EXPECT_NEAR(g[1].toDouble(), 3, 0.5);
    EXPECT_EQ(g[2].toString(), QStringLiteral("gps"));
    const auto& z = clocks["CONT_261218_100000.doz"];
    EXPECT_EQ(z[0].toInt(), -300);
    EXPECT_EQ(z[2].toString(), QStringLiteral("zone"));
    EXPECT_EQ(z[3].toString(), QStringLiteral("America/New_York"));

    // Trips: the recorder's time and UTC side by side.
    const auto trips = json_lines(kovtool_library({"trips"}).out);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(str(trips[0], "start"), "2026-12-18 08:00:00");
    EXPECT_EQ(str(trips[0], "start_utc"), "2026-12-17T22:59:57.000Z");
    EXPECT_EQ(str(trips[1], "start"), "2026-12-18 10:00:00");
    EXPECT_EQ(str(trips[1], "start_utc"), "2026-12-18T15:00:00.000Z");
    const auto passes = json_lines(kovtool_library({"near", "0,0", "--radius", "20000000"}).out);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(str(passes[0], "time_utc").substr(0, 16), "2026-12-17T22:59");

    // --from / --to in UTC: 15:00Z is the second record's start, 08:00 on its clock is the first's.
    struct Range {
        std::vector<std::string> args;
        size_t trips;
    };
    for (const Range& c : {Range{{"--from", "2026-12-18T14:59:00Z"}, 1},
                           Range{{"--from", "2026-12-18 09:59:00-05:00"}, 1},
                           Range{{"--to", "2026-12-17T23:00:00Z"}, 1},
                           Range{{"--from", "2026-12-18 07:59:00"}, 2},
                           Range{{"--from", "2026-12-18T15:00:30Z"}, 0}}) {
        std::vector<std::string> args = {"trips"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult t = kovtool_library(args);
        EXPECT_EQ(t.exit_code, 0) << t.err;
        EXPECT_EQ(json_lines(t.out).size(), c.trips) << c.args[1];
    }
    EXPECT_EQ(kovtool_library({"trips", "--from", "2026-12-18 08:00:00+99:00"}).exit_code, 2);
}

// A catalogue written before clocks were kept: its records get the upgrading machine's zone,
// marked as such.
TEST_P(LibraryUtc, EarlierRecordsGetTheUpgradingMachinesZone) {
    TempDir card;
    make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0)));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    downgrade_catalogue(location_, 4);
    const char* tz = std::getenv("TZ");
    const std::string saved = tz ? tz : "";
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    { EXPECT_TRUE(open()); }
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    const auto clocks = Clocks();
    ASSERT_EQ(clocks.size(), 1u);
    const auto& c = clocks.begin()->second;
    EXPECT_EQ(c[0].toInt(), 540);
    EXPECT_EQ(c[2].toString(), QStringLiteral("system_zone_at_upgrade"));
    EXPECT_EQ(c[3].toString(), QStringLiteral("Asia/Seoul"));
    const auto trips = json_lines(kovtool_library({"trips"}).out);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(str(trips[0], "start_utc"), "2026-12-17T23:00:00.000Z");
}

}  // namespace
}  // namespace kov::test
