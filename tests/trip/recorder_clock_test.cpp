// The recorder's clock against GPS time: offset and drift from synthesized records with a known
// zone and drift, the CSV's UTC column from them, records without GPS time, and the zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/file_io.h"
#include "trip/csv_export.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"
#include "tests/trip/csv_reader.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

TripRecord trip_of(const std::string& path) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    return read_trip(f);
}

std::vector<std::vector<std::string>> csv_rows(const TripRecord& trip, const RecorderClock& c) {
    std::string text = csv_header();
    append_csv_rows(trip, "r.doz", {}, &c, &text);
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(test::read_csv(text, &rows));
    return rows;
}

// Restores TZ at the end of a test.
class ZoneGuard {
public:
    ZoneGuard() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
    }
    ~ZoneGuard() {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(RecorderClock, OffsetAndDriftFromTheFixesAndTheUtcColumn) {
    struct Case {
        int offset_minutes, drift_s;
        const char* first_utc;  // the CSV's first utc_time
        const char* offset_text;
    };
    const Case cases[] = {
        {9 * 60, 0, "2026-12-17T23:30:00.000Z", "+09:00"},
        {-5 * 60, 0, "2026-12-18T13:30:00.000Z", "-05:00"},
        {5 * 60 + 45, 0, "2026-12-18T02:45:00.000Z", "+05:45"},
        {9 * 60, 37, "2026-12-17T23:29:23.000Z", "+09:00"},
        {-5 * 60, -37, "2026-12-18T13:30:37.000Z", "-05:00"},
        // A clock a day and a bit behind: no zone is that far off, the day goes to the drift.
        {9 * 60, -86400 - 20, "2026-12-18T23:30:20.000Z", "+09:00"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SynthOptions o;
        o.seconds = 4;
        o.fps = 5;
        o.utc_offset_minutes = c.offset_minutes;
        o.clock_drift_s = c.drift_s;
        o.no_fix_seconds = {1};  // a second without a fix counts for nothing
        const std::string what = std::to_string(c.offset_minutes) + " min, " +
                                 std::to_string(c.drift_s) + " s";
        const TripRecord trip = trip_of(test::make_record(dir, o, "r.doz"));
        const RecorderClock clock = clock_from_gps(trip);
        EXPECT_EQ(clock.source, RecorderClock::Gps) << what;
        EXPECT_EQ(clock.utc_offset_minutes, c.offset_minutes) << what;
        EXPECT_DOUBLE_EQ(clock.drift_s, c.drift_s) << what;
        EXPECT_EQ(clock.fixes, 3) << what;
        EXPECT_EQ(utc_offset_text(clock.utc_offset_minutes), c.offset_text);
        const auto rows = csv_rows(trip, clock);
        ASSERT_EQ(rows.size(), 21u) << what;
        EXPECT_EQ(rows[0][10], "utc_time");
        EXPECT_EQ(rows[1][10], c.first_utc) << what;
        EXPECT_EQ(rows[1][0], "2026-12-18 08:30:00.000") << what;  // the recorder's own clock
        // The sixth picture is the next second's first: UTC moves on with the pictures.
        EXPECT_EQ(std::stoi(rows[6][10].substr(17, 2)),
                  (std::stoi(rows[1][10].substr(17, 2)) + 1) % 60) << what;
        EXPECT_EQ(rows[6][10].substr(19), ".000Z") << what;
    }
}

TEST(RecorderClock, WithoutGpsTimeTheZoneOrTheOtherRecordsGiveIt) {
    ZoneGuard tz;
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    o.gps = false;
    const TripRecord winter = trip_of(test::make_record(dir, o, "winter.doz"));
    o.start = test::calendar_time(2026, 7, 1, 8, 30, 0);
    const TripRecord summer = trip_of(test::make_record(dir, o, "summer.doz"));
    o.gps = true;
    o.utc_offset_minutes = -5 * 60;
    o.clock_drift_s = 37;
    const TripRecord with_gps = trip_of(test::make_record(dir, o, "gps.doz"));

    EXPECT_EQ(clock_from_gps(winter).source, RecorderClock::None);
    tz.set("America/New_York");
    EXPECT_EQ(system_zone_name(), "America/New_York");
    std::vector<RecorderClock> clocks = recorder_clocks({winter, summer}, "America/New_York");
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0].source, RecorderClock::Zone);
    EXPECT_EQ(clocks[0].zone, "America/New_York");
    EXPECT_EQ(clocks[0].utc_offset_minutes, -300);
    EXPECT_EQ(clocks[1].utc_offset_minutes, -240);  // summer time
    EXPECT_EQ(csv_rows(winter, clocks[0])[1][10], "2026-12-18T13:30:00.000Z");

    // With a record that has GPS time, the one without takes that recorder's clock.
    clocks = recorder_clocks({winter, with_gps}, "America/New_York");
    EXPECT_EQ(clocks[0].source, RecorderClock::Gps);
    EXPECT_EQ(clocks[0].utc_offset_minutes, -300);
    EXPECT_DOUBLE_EQ(clocks[0].drift_s, 37);

    // Zone names: known ones pass, paths and unknown names do not.
    EXPECT_EQ(check_zone_name("Asia/Kathmandu"), "");
    for (const char* bad : {"", "../../etc/passwd", "/etc/localtime", "Mars/Olympus", "A B"})
        EXPECT_NE(check_zone_name(bad), "") << bad;
}

}  // namespace
}  // namespace kov
