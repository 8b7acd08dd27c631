// Driving events: the braking of a synthesized drive is found, a calm drive gives none, and the
// rules of threshold, minimum time, direction and baseline hold on small series.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/file_io.h"
#include "trip/driving_events.h"
#include "trip/trip_reader.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Recorded drives and hand-made samples both end in find_driving_events(). events_of() takes the
// long way, from a file through read_trip() and g_samples(), while series() builds the samples
// directly, so that tests can state exact picture numbers and peaks. Axis 1 is Y throughout. The
// last test leaves detection out and checks how settings are read from the environment.
std::vector<DrivingEvent> events_of(const std::string& path, const EventSettings& s = {}) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    return find_driving_events(g_samples(read_trip(f)), s);
}

TEST(DrivingEvents, TheSynthesizedBrakingIsOneYEventAtItsStartAndACalmDriveHasNone) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 20;
    o.fps = 10;
    o.start = test::calendar_time(2026, 12, 18, 8, 30, 0);
    o.calm = true;
    const std::string calm = test::make_record(dir, o, "calm.doz");
    EXPECT_TRUE(events_of(calm).empty());

    o.calm = false;
    SynthReport rep;
    const std::string braking = test::make_record(dir, o, "brake.doz", &rep);
    // Only Y is counted, since the drive also has a turn that gives an event on another axis.
    std::vector<DrivingEvent> y;
    for (const DrivingEvent& e : events_of(braking))
        if (e.axis == 1) y.push_back(e);
    ASSERT_EQ(y.size(), 1u);
    // The drive brakes from its 10th second (10 pictures a second) for 1.5 s.
    EXPECT_NEAR(double(y[0].first), 100.0, 2.0);
    EXPECT_LT(y[0].peak_mg, -500);
    // 1.5 s is 15 pictures at 10 a second; asking for 1000 ms leaves room at the edges of the
    // braking.
    EXPECT_GE(y[0].duration_ms, 1000.0);

    // A threshold above the deceleration finds no braking.
    EventSettings high;
    high.threshold_mg = 1500;
    for (const DrivingEvent& e : events_of(braking, high)) EXPECT_NE(e.axis, 1);
}

// The 90 resting samples on each side (3 s at 30 fps) settle the baseline at 0, 0, 1000 and put
// the first of y_values at index 90.
std::vector<GSample> series(std::initializer_list<int> y_values, double duration = 1000.0 / 30) {
    std::vector<GSample> out;
    for (int i = 0; i < 90; ++i) out.push_back(GSample{{0, 0, 1000}, duration});
    for (int v : y_values) out.push_back(GSample{{0, v, 1000}, duration});
    for (int i = 0; i < 90; ++i) out.push_back(GSample{{0, 0, 1000}, duration});
    return out;
}

TEST(DrivingEvents, ThresholdMinimumTimeAndDirection) {
    struct Case {
        const char* what;
        std::vector<GSample> samples;
        std::vector<std::pair<int, int>> expected;  // axis, peak
    };
    const Case cases[] = {
        {"two pictures at 30 fps last 67 ms: too short", series({-600, -600}), {}},
        {"three pictures last 100 ms: an event", series({-400, -650, -400}), {{1, -650}}},
        {"at the threshold is not beyond it", series({-300, -300, -300, -300}), {}},
        {"one picture at 5 fps lasts 200 ms", series({700}, 200.0), {{1, 700}}},
        {"a swing from braking to acceleration is two events",
         series({-500, -500, -500, -500, 500, 500, 500, 500}), {{1, -500}, {1, 500}}},
    };
    for (const Case& c : cases) {
        const auto found = find_driving_events(c.samples, EventSettings{});
        ASSERT_EQ(found.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].axis, c.expected[i].first) << c.what;
            EXPECT_EQ(found[i].peak_mg, c.expected[i].second) << c.what;
            // Only the swing case has a second event, after four samples of -500: 90 + 4 = 94. A
            // new case with two events must turn at the same place.
            EXPECT_EQ(found[i].first, 90u + (i ? 4u : 0u)) << c.what;
        }
    }
}

TEST(DrivingEvents, TheBaselineFollowsSlowChangesAndIgnoresTheResting1g) {
    // Z rests at 1 g (gravity), Y drifts slowly by 1000 mg over a minute: no event; a sudden
    // 400 mg step on top of the drift is one.
    std::vector<GSample> s;
    // Halfway, at sample 900, Y is already at 500 mg, so finding nothing depends on a baseline
    // that moves with the drift.
    for (int i = 0; i < 1800; ++i) s.push_back(GSample{{0, i * 1000 / 1800, 1000}, 1000.0 / 30});
    EXPECT_TRUE(find_driving_events(s, EventSettings{}).empty());
    // 15 samples last 500 ms, in which the drift itself adds only about 7 mg; the tolerance of 20
    // on the peak covers that.
    for (int i = 900; i < 915; ++i) s[size_t(i)].mg[1] += 400;
    const auto found = find_driving_events(s, EventSettings{});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].axis, 1);
    EXPECT_EQ(found[0].first, 900u);
    EXPECT_EQ(found[0].last, 914u);
    EXPECT_NEAR(found[0].peak_mg, 400, 20);
}

// The variables belong to the whole process. Checks here are all EXPECT, so a failed one still
// reaches the unsetenv calls.
TEST(DrivingEvents, SettingsFromTheEnvironmentAndTheirErrors) {
    setenv(kEventThresholdEnv, "450", 1);
    setenv(kEventMinDurationEnv, "250", 1);
    std::string error;
    EventSettings s = event_settings_from_environment(&error);
    EXPECT_EQ(s.threshold_mg, 450);
    EXPECT_EQ(s.min_duration_ms, 250);
    EXPECT_TRUE(error.empty());
    setenv(kEventThresholdEnv, "lots", 1);
    s = event_settings_from_environment(&error);
    EXPECT_EQ(s.threshold_mg, EventSettings{}.threshold_mg);
    EXPECT_NE(error.find(kEventThresholdEnv), std::string::npos);
    unsetenv(kEventThresholdEnv);
    unsetenv(kEventMinDurationEnv);
}

}  // namespace
}  // namespace kov
