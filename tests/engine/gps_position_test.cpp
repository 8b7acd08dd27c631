// Positions that are fixes, and what the reader hands on for impossible ones.
#include "engine/gps_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/record_format.h"
#include "engine/record_scan.h"

namespace kov {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(PositionFix, FiniteInRangeAndNotTheMarker) {
    // The field fix is the answer with the default third argument, fix_without_zero the one with
    // false. They differ only for 0, 0; a single zero coordinate stays a fix both ways. The limits
    // 90 and 180 themselves count as in range.
    struct Case { double lat, lon; bool fix, fix_without_zero; };
    const Case cases[] = {
        {48.1173, 11.51667, true, true},
        {-90, 180, true, true},
        {90, -180, true, true},
        {90.0001, 0, false, false},
        {100, 11, false, false},
        {10, -180.5, false, false},
        {kInf, 11, false, false},
        {48, -kInf, false, false},
        {kNan, 11, false, false},
        {48, kNan, false, false},
        {-9, -9, false, false},   // the no-position marker
        {-9, 11, true, true},     // one of them -9 is a real place
        {0, 0, true, false},      // before any sentence, or empty fields
        {0, 11, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lat << ", " << c.lon);
        EXPECT_EQ(is_position_fix(c.lat, c.lon), c.fix);
        EXPECT_EQ(is_position_fix(c.lat, c.lon, false), c.fix_without_zero);
    }
}

TEST(PositionFix, ImpossiblePositionsReachThePicturesAsNoPosition) {
    // Coordinates in the sentences are degrees followed by two digits of whole minutes: 4807.038
    // is 48 + 7.038 / 60 = 48.1173, and 01131.000 is 11 + 31 / 60 = 11.51667. The V row expects
    // speed 0 although its text says 5.0, unlike the impossible positions marked A.
    struct Case { const char* gps; double lat, lon, speed; };
    const Case cases[] = {
        {"$GPRMC,1,A,inf,N,nan,E,5.0,,", kNoPosition, kNoPosition, 5},
        {"$GPRMC,1,A,10000.0,N,01131.000,E,5.0,,", kNoPosition, kNoPosition, 5},  // latitude 100
        {"$GPRMC,1,A,4807.038,N,19000.000,W,5.0,,", kNoPosition, kNoPosition, 5},  // 190 W
        {"$GPRMC,1,A,4807.038,N,01131.000,E,5.0,,", 48.1173, 11.51667, 5},
        {"$GPRMC,1,V,4807.038,N,01131.000,E,5.0,,", kNoPosition, kNoPosition, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gps);
        ReadContext ctx;
        // The text takes the same two steps here as for a sample: parsing fills the context, then
        // the sample is built from it. The tolerance of 2e-5 covers the rounding of the expected
        // degrees.
        parse_gps(std::string(c.gps), &ctx.gps);
        VideoChunkHeader h;
        h.payload_size = 4;
        const auto s = make_media_sample(h, 2048, ctx);
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->latitude, c.lat, 2e-5);
        EXPECT_NEAR(s->longitude, c.lon, 2e-5);
        EXPECT_EQ(s->speed, c.speed);  // the speed is left as parsed
    }
}

}  // namespace
}  // namespace kov
