#include "engine/record_route.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "tests/engine/record_bytes.h"

namespace kov {
namespace {

using test_bytes::InfoFields;
using test_bytes::RecordBytes;
using test_bytes::ScratchDir;

InfoFields with_gps(const char* gps) {
    InfoFields f;
    f.gps = gps;
    return f;
}

// Seconds of 3, 2, 0, 4 and 1 pictures: a fix, a sentence without one, no GPS text, a sentence
// that sets nothing (kept), and a fix in the south-west.
TEST(RecordRoute, OnePointPerSecondWithItsFirstPicture) {
    RecordBytes r;
    const char* gps[] = {test_bytes::kRmc,
                         "$GPRMC,123520,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
                         "",
                         "$GPGGA,123522,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                         "$GPRMC,123523,A,3352.129,S,15112.558,W,010.0,084.4,230394,003.1,W"};
    const int pictures[] = {3, 2, 0, 4, 1};
    for (int s = 0; s < 5; ++s) {
        r.info(with_gps(gps[s]));
        for (int i = 0; i < pictures[s]; ++i) r.video(i == 0, 100);
        r.pad();
        r.audio(1000u * s);
    }
    ScratchDir dir;
    ASSERT_TRUE(r.write(dir.file("a.doz")));
    std::vector<RouteSecond> route;
    ASSERT_TRUE(read_route(dir.file("a.doz"), &route));
    ASSERT_EQ(route.size(), 5u);
    const uint32_t first[] = {0, 3, 5, 5, 9};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(route[s].first_picture, first[s]) << s;
    EXPECT_NEAR(route[0].latitude, 48 + 7.038 / 60, 1e-4);
    EXPECT_NEAR(route[0].longitude, 11 + 31.0 / 60, 1e-4);
    EXPECT_NEAR(route[0].speed, 22.4, 1e-4);
    // No fix: the marker, the speed kept.
    EXPECT_EQ(route[1].latitude, kNoPosition);
    EXPECT_EQ(route[1].longitude, kNoPosition);
    EXPECT_NEAR(route[1].speed, 22.4, 1e-4);
    // No GPS text at all: the marker, not the previous position.
    EXPECT_EQ(route[2].latitude, kNoPosition);
    EXPECT_EQ(route[2].longitude, kNoPosition);
    // A sentence that sets nothing keeps what the last one left.
    EXPECT_EQ(route[3].latitude, kNoPosition);
    EXPECT_NEAR(route[4].latitude, -(33 + 52.129 / 60), 1e-4);
    EXPECT_NEAR(route[4].longitude, -(151 + 12.558 / 60), 1e-4);
}

TEST(RecordRoute, MissingFileAndStoppedWalkGiveNothing) {
    std::vector<RouteSecond> route{RouteSecond{}};
    EXPECT_FALSE(read_route("/nonexistent/a.doz", &route));
    EXPECT_TRUE(route.empty());

    RecordBytes r;
    r.info(with_gps(test_bytes::kRmc));
    r.video(true, 100);
    ScratchDir dir;
    ASSERT_TRUE(r.write(dir.file("b.doz")));
    FileIO file;
    ASSERT_TRUE(file.open(dir.file("b.doz")));
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(read_route(file, &stop).empty());
    EXPECT_EQ(read_route(file).size(), 1u);
}

}  // namespace
}  // namespace kov
