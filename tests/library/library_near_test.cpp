// "When was I here?": passes within the radius, at their closest picture, edges included.
#include <gtest/gtest.h>

#include <cmath>

#include "library/record_walk.h"
#include "library/trips.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

constexpr double kLat = 37.5665, kLon = 126.9780;
constexpr double kMetresPerDegree = 6371008.8 * M_PI / 180.0;

// A record driving north along the place's meridian offset by `east_m` metres, one point a
// second, 10 m a second, from 300 m south to 300 m north.
library::RecordFacts drive(const std::string& sha, library::LocalMs start, double east_m) {
    library::RecordFacts f;
    f.sha256 = sha;
    f.size = 1;
    f.path = "/records/" + sha + ".doz";
    f.name = sha + ".doz";
    f.kind = "continuous";
    f.start = start;
    f.end = start + 61000;
    f.seconds = 61;
    f.pictures = 61 * 5;
    f.has_gps = true;
    const double lon = kLon + east_m / (kMetresPerDegree * std::cos(kLat * M_PI / 180.0));
    for (int s = 0; s <= 60; ++s) {
        const double north = -300.0 + 10.0 * s;
        f.route.push_back(library::RoutePoint{start + s * 1000, kLat + north / kMetresPerDegree,
                                              lon, 36, s * 5});
    }
    f.first_fix = f.route.front();
    f.last_fix = f.route.back();
    f.min_lat = f.route.front().latitude, f.max_lat = f.route.back().latitude;
    f.min_lon = f.max_lon = lon;
    return f;
}

class LibraryNear : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryNear);

TEST_P(LibraryNear, PassesAtTheEdgesOfTheRadius) {
    auto lib = open();
    ASSERT_TRUE(lib);
    const library::LocalMs day = 1798000000000;  // a day in 2026
    const auto close = drive("a", day, 50), edge = drive("b", day + 3600000, 100);
    for (const auto* f : {&close, &edge}) {
        library::AddStatus st;
        QString error;
        ASSERT_TRUE(lib->Add("card", *f, "", &st, &error)) << error.toStdString();
    }
    // The closest point of the second drive, exactly: 100 m east at the place's latitude.
    const double edge_m = library::HaversineMeters(kLat, kLon, kLat, edge.route[30].longitude);

    struct Case {
        double radius;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {49.9, {}},
        {50.1, {"a"}},
        {edge_m - 0.05, {"a"}},
        {edge_m + 0.05, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        std::vector<library::Pass> passes;
        QString error;
        ASSERT_TRUE(library::FindPasses(*lib, kLat, kLon, c.radius, {}, &passes, &error))
            << error.toStdString();
        ASSERT_EQ(passes.size(), c.records.size());
        for (size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].path, "/records/" + c.records[i] + ".doz");
            EXPECT_EQ(passes[i].closest.picture_index, 150);  // second 30, level with the place
            EXPECT_LE(passes[i].distance_m, c.radius);
        }
    }

    // Through kovtool, with a time window that leaves the first drive out.
    const RunResult r = kovtool_library({"near", "37.5665,126.9780", "--radius", "150", "--from",
                                         library::LocalText(day + 1800000)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(str(lines[0], "record"), "/records/b.doz");
    EXPECT_EQ(lines[0].value("picture_index").toInt(), 150);
    EXPECT_EQ(str(lines[0], "time"), library::LocalText(day + 3600000 + 30000));
    EXPECT_NEAR(lines[0].value("distance_m").toDouble(), 100, 0.2);
}

TEST(PassSplitting, ALongPauseMakesTwoPasses) {
    std::vector<library::PassPoint> points;
    for (int s : {0, 1, 2, 40, 41}) {  // left and came back after 38 s
        library::PassPoint p;
        p.record_id = 1;
        p.point = library::RoutePoint{s * 1000, kLat + (s == 1 || s == 41 ? 0 : 0.0002), kLon, 0, s};
        points.push_back(p);
    }
    const auto passes = library::BuildPasses(points, kLat, kLon, 100);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].closest.picture_index, 1);
    EXPECT_EQ(passes[1].closest.picture_index, 41);
}

}  // namespace
}  // namespace kov::test
