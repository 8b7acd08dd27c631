// The G chart of an event at a record's first pictures: its seconds before the record began
// come from the pack's record before it when that one ends where this one starts.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "features/export/evidence_g_chart.h"
#include "tests/support/fixtures.h"
#include "trip/trip_reader.h"

namespace kov {
namespace {

TripRecord read(const std::string& path) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    return read_trip(f);
}

TEST(EvidenceChartBefore, TheChartBeforeARecordComesFromTheRecordBeforeIt) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 6;
    o.fps = 10;
    o.calm = true;
    o.g_pulses = {{58, 1, -1.5, 1}};  // 0.2 s before the second record begins
    const TripRecord before = read(test::make_record(dir, o, "a.doz"));
    o.start = test::calendar_time(2026, 12, 18, 8, 30, 6);
    o.g_pulses = {{0, 1, -3.0, 1}};  // an impact at the second record's first picture
    const TripRecord trip = read(test::make_record(dir, o, "b.doz"));
    o.start = test::calendar_time(2026, 12, 18, 9, 0, 0);
    const TripRecord later = read(test::make_record(dir, o, "c.doz"));

    EXPECT_TRUE(FollowsOn(before, trip));
    EXPECT_FALSE(FollowsOn(trip, before));
    EXPECT_FALSE(FollowsOn(trip, later));  // half an hour apart

    const long span = 50;  // 5 s at 10 pictures a second
    std::vector<bool> known;
    const std::vector<GSample> g_before = g_samples(before), g_trip = g_samples(trip);
    std::vector<GSample> g = ChartSamples(trip, &before, 0, span, &known);
    ASSERT_EQ(g.size(), size_t(2 * span + 1));
    for (long k = 0; k <= 2 * span; ++k) {
        ASSERT_TRUE(known[size_t(k)]) << k;
        const GSample& want = k < span ? g_before[g_before.size() - size_t(span - k)]
                                       : g_trip[size_t(k - span)];
        EXPECT_EQ(g[size_t(k)].mg[1], want.mg[1]) << k;
    }
    // The pulse 0.2 s before the record began is there, and the impact at its first picture.
    EXPECT_LT(g[size_t(span - 2)].mg[1], -1000);
    EXPECT_LT(g[size_t(span)].mg[1], -2000);

    // Without a record before, or with one that does not follow on: that time stays empty.
    for (const TripRecord* other : {static_cast<const TripRecord*>(nullptr), &later}) {
        g = ChartSamples(trip, other, 0, span, &known);
        for (long k = 0; k <= 2 * span; ++k) EXPECT_EQ(known[size_t(k)], k >= span) << k;
    }
    // Past the record's end: missing too.
    g = ChartSamples(trip, &before, long(g_trip.size()) - 1, span, &known);
    EXPECT_TRUE(known[size_t(span)]);
    EXPECT_FALSE(known[size_t(span + 1)]);
}

}  // namespace
}  // namespace kov
