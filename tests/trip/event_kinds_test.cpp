// Event kinds: a one-picture jolt is an impact at any frame rate, a held deviation is braking,
// acceleration, cornering or a bump by its axis, and one jolt on several axes is one impact.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "trip/driving_events.h"
#include "trip/trip_reader.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// Kinds are compared as lists of names, so a missing, extra or misplaced event fails a case and
// the message is readable. The first test sends synthesized records through the file reader and
// also checks where each impact lies; the second feeds around() samples straight to the detector
// to pin down thresholds and signs, then reads the impact setting from the environment.
std::vector<std::string> kinds_of(const std::vector<DrivingEvent>& events) {
    std::vector<std::string> out;
    for (const DrivingEvent& e : events) out.push_back(event_kind_name(e.kind));
    return out;
}

TEST(EventKinds, SynthesizedDrivesGiveTheirKindsAndCounts) {
    using Pulse = SynthOptions::GPulse;
    struct Case {
        const char* what;
        int fps;
        bool calm;
        // A pulse gives its first picture, axis, size in g and number of pictures: {100, 2, 0.6,
        // 3} raises Z by 600 mg for 3 pictures, 200 ms at 15 fps.
        std::vector<Pulse> pulses;
        std::vector<std::string> kinds;
        int impact_picture;  // where the impact is, -1 none
    };
    const Case cases[] = {
        {"one-picture 3 g jolt at 15 fps", 15, true, {{90, 1, -3.0, 1}}, {"impact"}, 90},
        {"one-picture 3 g jolt at 30 fps", 30, true, {{181, 1, 3.0, 1}}, {"impact"}, 181},
        {"the same jolt felt on x and y at once", 30, true,
         {{200, 0, 2.5, 1}, {200, 1, -3.0, 1}}, {"impact"}, 200},
        {"a pothole: 0.6 g up for 200 ms", 15, true, {{100, 2, 0.6, 3}}, {"bump"}, -1},
        {"held braking in the middle of the drive (and the turn it starts with)", 10, false, {},
         {"cornering", "braking"}, -1},
        {"a calm drive", 30, true, {}, {}, -1},
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SynthOptions o;
        o.seconds = 20;
        o.fps = c.fps;
        o.calm = c.calm;
        o.g_pulses = c.pulses;
        const std::string path = test::make_record(dir, o, "r" + std::to_string(n++) + ".doz");
        FileIO f;
        ASSERT_TRUE(f.open(path)) << c.what;
        const std::vector<DrivingEvent> events =
            find_driving_events(g_samples(read_trip(f)), EventSettings{});
        EXPECT_EQ(kinds_of(events), c.kinds) << c.what;
        for (const DrivingEvent& e : events) {
            if (e.kind != EventKind::Impact) continue;
            EXPECT_EQ(int(e.first), c.impact_picture) << c.what;
            // An impact covers one picture here, 67 ms at 15 fps or 33 ms at 30, so it must be
            // reported without lasting as long as a held event.
            EXPECT_EQ(e.last, e.first) << c.what;
            EXPECT_GT(std::abs(e.peak_mg), 1500) << c.what;
            EXPECT_NEAR(e.duration_ms, 1000.0 / c.fps, 0.01) << c.what;
        }
    }
}

// Each entry of middle is a full x, y, z sample at 30 fps, so Z has to be given as 1000 to stay at
// rest.
std::vector<GSample> around(const std::vector<std::array<int, 3>>& middle) {
    std::vector<GSample> out(90, GSample{{0, 0, 1000}, 1000.0 / 30});
    for (const auto& v : middle) out.push_back(GSample{{v[0], v[1], v[2]}, 1000.0 / 30});
    out.resize(out.size() + 90, GSample{{0, 0, 1000}, 1000.0 / 30});
    return out;
}

TEST(EventKinds, ImpactThresholdSignsAndSetting) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> middle;
        int impact_mg;
        std::vector<std::string> kinds;
    };
    // A single picture lasts 33 ms, too short for a held event, so exactly 1500 mg gives nothing
    // at all and 1501 gives an impact. Three pictures make 100 ms, enough to be held. On Y,
    // negative is braking and positive is acceleration.
    const Case cases[] = {
        {"at the impact threshold is not past it", {{0, 1500, 1000}}, 1500, {}},
        {"just past it is an impact", {{0, -1501, 1000}}, 1500, {"impact"}},
        {"a lower setting catches a smaller jolt", {{900, 0, 1000}}, 800, {"impact"}},
        {"held acceleration", {{0, 450, 1000}, {0, 450, 1000}, {0, 450, 1000}}, 1500,
         {"acceleration"}},
        {"held braking that peaks past the impact threshold is one impact",
         {{0, -600, 1000}, {0, -1800, 1000}, {0, -600, 1000}, {0, -600, 1000}}, 1500,
         {"impact"}},
        {"held cornering either way", {{-400, 0, 1000}, {-400, 0, 1000}, {-400, 0, 1000}}, 1500,
         {"cornering"}},
    };
    for (const Case& c : cases) {
        EventSettings s;
        s.impact_mg = c.impact_mg;
        EXPECT_EQ(kinds_of(find_driving_events(around(c.middle), s)), c.kinds) << c.what;
    }

    setenv(kEventImpactEnv, "900", 1);
    std::string error;
    EXPECT_EQ(event_settings_from_environment(&error).impact_mg, 900);
    EXPECT_TRUE(error.empty());
    // Zero is a number but not an accepted threshold: the default stays in force and the error
    // names the variable.
    setenv(kEventImpactEnv, "0", 1);
    EXPECT_EQ(event_settings_from_environment(&error).impact_mg, EventSettings{}.impact_mg);
    EXPECT_NE(error.find(kEventImpactEnv), std::string::npos);
    unsetenv(kEventImpactEnv);
}

}  // namespace
}  // namespace kov
