// Trips: records of one source joined across short gaps (and midnight), split at long ones.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "library/record_walk.h"
#include "library/trips.h"
#include "trip/trip_reader.h"
#include "trip/trip_summary.h"
#include "tests/library/library_json.h"

namespace kov::test {
namespace {

// Takes seconds but stores milliseconds, the unit BuildTrips compares gaps in. Each piece counts a
// flat 100 m and carries no fix, so a test that needs positions or a bounding box has to set them
// itself.
library::TripPiece piece(int64_t id, const char* source, int64_t start_s, int64_t end_s) {
    library::TripPiece p;
    p.id = id;
    p.source = source;
    p.path = std::to_string(id);
    p.start = start_s * 1000;
    p.end = end_s * 1000;
    p.distance_m = 100;
    return p;
}

TEST(TripGrouping, GapsAndSourcesDecide) {
    struct Case {
        const char* what;
        std::vector<library::TripPiece> pieces;
        std::vector<std::vector<int64_t>> trips;  // record ids per trip, oldest first
    };
    // With a first record ending at 60 s, a start at 180 s leaves 120 s, exactly the limit, and
    // still joins; 181 s leaves 121 s and splits. A start at 50 s gives a negative gap, which
    // joins too. In the last case source b runs from 0 to 120 s and so comes before a at 500 s,
    // though a is first in the input.
    const Case cases[] = {
        {"gap of exactly the limit joins", {piece(1, "a", 0, 60), piece(2, "a", 180, 240)}, {{1, 2}}},
        {"a second more splits", {piece(1, "a", 0, 60), piece(2, "a", 181, 240)}, {{1}, {2}}},
        {"overlapping records join", {piece(1, "a", 0, 60), piece(2, "a", 50, 120)}, {{1, 2}}},
        {"another source never joins", {piece(1, "a", 0, 60), piece(2, "b", 61, 120)}, {{1}, {2}}},
        {"trips of sources come by time",
         {piece(1, "a", 500, 560), piece(2, "b", 0, 60), piece(3, "b", 60, 120)}, {{2, 3}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto trips = library::BuildTrips(c.pieces, library::kDefaultTripGapMs);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(trips.size(), c.trips.size());
        for (size_t i = 0; i < trips.size(); ++i) EXPECT_EQ(trips[i].record_ids, c.trips[i]);
    }
}

TEST(TripGrouping, DistanceCountsTheStretchBetweenRecords) {
    auto a = piece(1, "a", 0, 60), b = piece(2, "a", 61, 120);
    a.first_fix = library::RoutePoint{0, 37.0, 127.0, 0, 0};
    a.last_fix = library::RoutePoint{59000, 37.0, 127.0, 0, 0};
    b.first_fix = library::RoutePoint{61000, 37.001, 127.0, 0, 0};  // about 111 m north
    // The fixes inside each record coincide, so the only movement visible in positions is the step
    // from a's last fix to b's first.
    b.last_fix = b.first_fix;
    a.min_lat = a.max_lat = 37.0, a.min_lon = a.max_lon = 127.0;
    b.min_lat = b.max_lat = 37.001, b.min_lon = b.max_lon = 127.0;
    const auto trips = library::BuildTrips({a, b}, library::kDefaultTripGapMs);
    ASSERT_EQ(trips.size(), 1u);
    // Each record brings its own 100 m, whatever its fixes say, and the join adds the stretch
    // between them: 0.001 degrees of latitude at about 111.2 km per degree is 111.2 m, 311.2 m in
    // total.
    EXPECT_NEAR(trips[0].distance_m, 200 + 111.2, 0.5);
    EXPECT_DOUBLE_EQ(trips[0].min_lat, 37.0);
    EXPECT_DOUBLE_EQ(trips[0].max_lat, 37.001);
}

// The library's distances follow the one distance rule of every output: a record's equals the
// report's to the metre, and a join that would need more than 300 km/h is a jump, left out.
TEST(TripGrouping, TheLibraryKeepsTheReportsDistanceRule) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 30;
    o.fps = 5;
    const std::string path = make_record(dir, o, "drive.doz");
    library::RecordFacts facts;
    std::string error;
    ASSERT_TRUE(library::WalkRecord(path, &facts, &error)) << error;
    FileIO f;
    ASSERT_TRUE(f.open(path));
    const TripSummary report = summarize_trip(read_trip(f));
    EXPECT_GT(facts.distance_m, 100);
    EXPECT_DOUBLE_EQ(facts.distance_m, report.distance_m);

    auto a = piece(1, "a", 0, 60), b = piece(2, "a", 61, 120);
    a.first_fix = a.last_fix = library::RoutePoint{59000, 37.0, 127.0, 0, 0};
    b.first_fix = b.last_fix = library::RoutePoint{61000, 37.1, 127.0, 0, 0};  // 11 km in 2 s
    EXPECT_DOUBLE_EQ(library::BuildTrips({a, b}, library::kDefaultTripGapMs)[0].distance_m, 200);
}

class LibraryTrips : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryTrips);

TEST_P(LibraryTrips, TripCrossesMidnightAndSplitsAtALongGap) {
    TempDir card;
    // Eight seconds from 23:59:50 end at 23:59:58, and the next record starts at 00:00:38. That
    // gap of 40 s lies under the default limit but over the 30 s given with --gap below.
    const std::string late = make_record(card, small_record(calendar_time(2026, 12, 18, 23, 59, 50), 8));
    // 40 s after the first one ends, on the next day.
    const std::string after = make_record(card, small_record(calendar_time(2026, 12, 19, 0, 0, 38), 8));
    const std::string morning = make_record(card, small_record(calendar_time(2026, 12, 19, 7, 30, 0), 8));
    // The queries below name no card; they answer from what this import stored.
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);

    struct Case {
        std::vector<std::string> args;
        std::vector<std::vector<std::string>> records;
    };
    // The time filters pick records before trips are formed, so --to cuts the midnight trip down
    // to its first record. A bare date there reaches to the end of that day, since a start at
    // 23:59:50 is still included. A source that matches nothing is no error: exit code 0 and no
    // lines.
    const Case cases[] = {
        {{"trips"}, {{late, after}, {morning}}},
        {{"trips", "--gap", "30"}, {{late}, {after}, {morning}}},
        {{"trips", "--from", "2026-12-19 06:00:00"}, {{morning}}},
        {{"trips", "--to", "2026-12-18"}, {{late}}},
        {{"trips", "--source", "elsewhere"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const RunResult r = kovtool_library(c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto trips = json_lines(r.out);
        ASSERT_EQ(trips.size(), c.records.size()) << r.out;
        for (size_t i = 0; i < trips.size(); ++i) {
            std::vector<std::string> got;
            for (const auto& v : trips[i].value("records").toArray()) got.push_back(v.toString().toStdString());
            EXPECT_EQ(got, c.records[i]);
        }
    }
    const auto all = json_lines(kovtool_library({"trips"}).out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(str(all[0], "start"), "2026-12-18 23:59:50");
    EXPECT_EQ(str(all[0], "end"), "2026-12-19 00:00:46");
    // Duration runs from the first start to the last end, gap included: 8 + 40 + 8 = 56 s.
    EXPECT_EQ(all[0].value("duration_s").toInt(), 56);
    EXPECT_GT(all[0].value("distance_m").toDouble(), 0);
    EXPECT_GT(all[0].value("top_speed_kmh").toDouble(), 0);
    EXPECT_EQ(all[0].value("bbox").toArray().size(), 4);
    EXPECT_FALSE(str(all[0], "source").empty());
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

// What the catalogue stored comes back bit for bit: figures no decimal text holds exactly, a
// record without a fix, the archive's path in place of the card's, each source's label.
TEST_P(LibraryTrips, StoredSummariesReadBackExactly) {
    auto lib = open();
    ASSERT_TRUE(lib);
    // Builds both the stored facts and the expected ones, so the two sides start from identical
    // doubles.
    const auto facts = [](const char* sha, int64_t start_ms, bool fix) {
        library::RecordFacts f;
        f.sha256 = sha;
        f.size = 1;
        f.path = std::string("/card/") + sha + ".doz";
        f.name = std::string(sha) + ".doz";
        f.kind = "continuous";
        f.start = start_ms;
        f.end = start_ms + 60000;
        f.distance_m = 1.0 / 3.0;
        // This sum differs from 0.3 in its last bits, so text cut to 15 digits would read back as
        // another number.
        f.top_speed_kmh = 0.1 + 0.2;
        if (fix) {
            f.first_fix = library::RoutePoint{start_ms, 37.123456789012345, 126.98765432109876, 0, 0};
            f.last_fix = library::RoutePoint{f.end, -33.86881234567891, 151.20929876543211, 0, 0};
            f.min_lat = -33.86881234567891, f.min_lon = 126.98765432109876;
            // A fixed number of decimals would turn this into 0.
            f.max_lat = 37.123456789012345, f.max_lon = 1e-300;
        }
        return f;
    };
    QString error;
    library::AddStatus status;
    // The quotes in the label would end a string literal early if it were pasted into a statement.
    ASSERT_TRUE(lib->Add("card 'a'", facts("aa", 1000, true), "", &status, &error)) << error.toStdString();
    ASSERT_TRUE(lib->Add("card 'a'", facts("bb", 70000, false), "/archive/bb.doz", &status, &error));
    ASSERT_TRUE(lib->Add("desk", facts("cc", 500, true), "", &status, &error));

    std::vector<library::TripPiece> pieces;
    ASSERT_TRUE(lib->TripPieces({}, "", &pieces, &error)) << error.toStdString();
    // Pieces come source by source, then by start: cc starts first of all, at 500, yet stands last
    // because its source is desk.
    ASSERT_EQ(pieces.size(), 3u);
    const library::RecordFacts want = facts("aa", 1000, true);
    const library::TripPiece& a = pieces[0];
    EXPECT_EQ(a.source, "card 'a'");
    EXPECT_EQ(a.path, "/card/aa.doz");
    EXPECT_EQ(a.start, 1000);
    EXPECT_EQ(a.end, 61000);
    // Compared with EXPECT_EQ, not EXPECT_DOUBLE_EQ, which would let a difference of a few
    // last-place units pass.
    EXPECT_EQ(a.distance_m, want.distance_m);
    EXPECT_EQ(a.top_speed_kmh, want.top_speed_kmh);
    ASSERT_TRUE(a.first_fix && a.last_fix);
    EXPECT_EQ(a.first_fix->latitude, want.first_fix->latitude);
    EXPECT_EQ(a.first_fix->longitude, want.first_fix->longitude);
    EXPECT_EQ(a.last_fix->latitude, want.last_fix->latitude);
    EXPECT_EQ(a.last_fix->longitude, want.last_fix->longitude);
    EXPECT_EQ(a.min_lat, want.min_lat);
    EXPECT_EQ(a.min_lon, want.min_lon);
    EXPECT_EQ(a.max_lat, want.max_lat);
    EXPECT_EQ(a.max_lon, want.max_lon);
    EXPECT_EQ(pieces[1].path, "/archive/bb.doz");
    // A missing fix has to come back as absent, not as a point at 0, 0.
    EXPECT_FALSE(pieces[1].first_fix);
    EXPECT_EQ(pieces[2].source, "desk");

    // Both kinds of bound value: a time and a label with SQL text in it.
    ASSERT_TRUE(lib->TripPieces({65000, library::kNoTime}, "card 'a'", &pieces, &error))
        << error.toStdString();
    // aa ended at 61000, before the range opens at 65000, while bb starts at 70000. The vector
    // still held three pieces from the first call, so a size of 1 also shows that the call
    // replaces its contents.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].path, "/archive/bb.doz");
}

}  // namespace
}  // namespace kov::test
