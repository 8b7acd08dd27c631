#include "engine/sound_clock.h"

#include <gtest/gtest.h>

namespace kov {
namespace {

using namespace std::chrono_literals;
using tp = SoundClock::time_point;

int64_t at(SoundClock& c, tp now) {
    int64_t v = -1;
    EXPECT_TRUE(c.read(now, &v));
    return v;
}

TEST(SoundClock, RunsOnFromTheLastReportUpToTheCapAndTheSoundWritten) {
    const tp t0{};
    SoundClock c;
    int64_t v = 0;
    EXPECT_FALSE(c.read(t0, &v));  // nothing reported yet
    c.report(5'000, t0, 10'000);
    EXPECT_EQ(at(c, t0), 5'000);
    EXPECT_EQ(at(c, t0 + 16ms), 5'016);
    EXPECT_EQ(at(c, t0 + 40ms), 5'040);
    // A device that stops reporting does not carry the clock further than 100 ms.
    EXPECT_EQ(at(c, t0 + 500ms), 5'000 + SoundClock::kMaxExtrapolationMs);
    // Nor past the end of the sound that was written.
    c.report(9'990, t0 + 1s, 10'000);
    EXPECT_EQ(at(c, t0 + 1s + 50ms), 10'000);
}

TEST(SoundClock, NeverRunsBackwardButTakesANewTimeline) {
    const tp t0{};
    SoundClock c;
    c.report(1'000, t0, 1'000'000);
    EXPECT_EQ(at(c, t0 + 30ms), 1'030);
    // The next report lies a little behind what was read (the device's steps): held.
    c.report(1'020, t0 + 30ms, 1'000'000);
    EXPECT_EQ(at(c, t0 + 30ms), 1'030);
    EXPECT_EQ(at(c, t0 + 35ms), 1'030);
    EXPECT_EQ(at(c, t0 + 45ms), 1'035);
    // More than a second back is a gap in the record or a seek: followed.
    c.report(20, t0 + 50ms, 1'000'000);
    EXPECT_EQ(at(c, t0 + 60ms), 30);
}

TEST(SoundClock, HoldStopsItAndResetForgetsThePast) {
    const tp t0{};
    SoundClock c;
    c.report(2'000, t0, 1'000'000);
    EXPECT_EQ(at(c, t0 + 20ms), 2'020);
    c.hold();  // paused, muted or silence playing
    int64_t v = 0;
    EXPECT_FALSE(c.read(t0 + 80ms, &v));
    c.report(2'030, t0 + 200ms, 1'000'000);  // playing again
    EXPECT_EQ(at(c, t0 + 210ms), 2'040);
    c.reset();
    EXPECT_FALSE(c.read(t0 + 210ms, &v));
    c.report(1'500, t0 + 300ms, 1'000'000);  // a new run may start behind the old one
    EXPECT_EQ(at(c, t0 + 300ms), 1'500);
}

}  // namespace
}  // namespace kov
