// The one distance rule of every output: along the fixes of the seconds with a usable recording
// time; a step that would need more than 300 km/h is a GPS jump, left out and counted.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/fixtures.h"
#include "trip/trip_summary.h"

namespace kov {
namespace {

// A drive north along one meridian: one second per entry, `north_m` metres from the start
// (NaN: no fix that second).
TripRecord drive(const std::vector<double>& north_m, int first_second = 0) {
    TripRecord t;
    for (size_t i = 0; i < north_m.size(); ++i) {
        TripSecond s;
        s.time = test::calendar_time(2026, 12, 18, 8, 30, first_second + int(i));
        s.own_fix = !std::isnan(north_m[i]);
        s.gps.latitude = 37.0 + (s.own_fix ? north_m[i] : 0) / 111194.9;
        s.gps.longitude = 127.0;
        s.gps.speed = 20;
        t.seconds.push_back(s);
    }
    return t;
}

TEST(DistanceRule, JumpsAreLeftOutAndCounted) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        TripRecord trip;
        double metres;
        int jumps;
    };
    const Case cases[] = {
        {"a steady drive", drive({0, 10, 20, 30}), 30, 0},
        {"a jump out and back", drive({0, 10, 20, 1020, 30, 40}), 30, 2},
        {"just under the limit (288 km/h)", drive({0, 80}), 80, 0},
        {"a lost fix: the step spans its seconds", drive({0, nan, nan, 200}), 200, 0},
        {"too far for the seconds between", drive({0, nan, 300}), 0, 1},
    };
    for (const Case& c : cases) {
        const TripSummary s = summarize_trip(c.trip);
        EXPECT_NEAR(s.distance_m, c.metres, 0.01) << c.what;
        EXPECT_EQ(s.jumps, c.jumps) << c.what;
    }
    // A second without a usable recording time has no place on the route.
    TripRecord t = drive({0, 10, 20});
    t.seconds[1].time.month = 13;
    EXPECT_EQ(summarize_trip(t).fixes, 2);
    EXPECT_NEAR(summarize_trip(t).distance_m, 20, 0.01);
    EXPECT_TRUE(is_gps_jump(84, 1000));
    EXPECT_FALSE(is_gps_jump(83, 1000));
    EXPECT_TRUE(is_gps_jump(84, 200)) << "under a second counts as a second";
}

}  // namespace
}  // namespace kov
