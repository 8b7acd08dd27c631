// Bookmarks in the exports: GPX waypoints at the bookmarked picture with its note, and the CSV's
// bookmark column, from the document functions and from kovtool (which finds them in the
// user's data folder by the record's content).
#include <QByteArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/file_io.h"
#include "features/export/gpx_export.h"
#include "platform/content_hash.h"
#include "tests/support/fixtures.h"
#include "tests/trip/csv_reader.h"
#include "trip/bookmarks.h"

namespace kov {
namespace {

// Checks that a bookmark set on a picture reaches the exported documents with the right place,
// time and note. The fixture synthesizes one record with GPS and one without, and points
// KOV_DATA_DIR at a temporary folder. One test passes bookmark lists straight to GpxDocument; the
// other saves them with keep() before it runs kovtool, which has to find them there. Both read the
// GPX back through read_gpx and compare waypoints and track points by index.
struct Waypoint {
    QString lat, lon, time, name, desc, type;
};
struct GpxRead {
    std::vector<Waypoint> waypoints;
    std::vector<QStringList> points;  // lat, lon, time of every track point
    bool waypoints_first = true;      // no waypoint after the track began
};

// Reads in one pass. The flags carry the context: a time occurs in waypoints and in track points,
// and a name counts inside a waypoint alone, so a track's own name is passed over.
GpxRead read_gpx(const QByteArray& doc) {
    GpxRead g;
    QXmlStreamReader r(doc);
    bool in_track = false, in_wpt = false;
    while (!r.atEnd()) {
        r.readNext();
        // Has to come before the start-element filter below, which skips end tags. The children's
        // end tags are consumed by readElementText, so the loop still meets the one of wpt.
        if (r.isEndElement() && r.name() == u"wpt") in_wpt = false;
        if (!r.isStartElement()) continue;
        const QString lat = r.attributes().value(QStringLiteral("lat")).toString();
        const QString lon = r.attributes().value(QStringLiteral("lon")).toString();
        if (r.name() == u"trk") {
            in_track = true;
        } else if (r.name() == u"wpt") {
            // in_track is never cleared, so a waypoint between two tracks counts as late too.
            if (in_track) g.waypoints_first = false;
            g.waypoints.push_back({lat, lon, {}, {}, {}, {}});
            in_wpt = true;
        } else if (r.name() == u"trkpt") {
            g.points.push_back({lat, lon, {}});
        } else if (r.name() == u"time") {
            // A time outside a waypoint belongs to the latest track point; one before the first
            // point is dropped.
            const QString t = r.readElementText();
            if (in_wpt) g.waypoints.back().time = t;
            else if (!g.points.empty()) g.points.back()[2] = t;
        } else if (in_wpt && r.name() == u"name") {
            g.waypoints.back().name = r.readElementText();
        } else if (in_wpt && r.name() == u"desc") {
            g.waypoints.back().desc = r.readElementText();
        } else if (in_wpt && r.name() == u"type") {
            g.waypoints.back().type = r.readElementText();
        }
    }
    // ASSERT needs a void function, so a malformed document fails the test here while the part
    // read so far is still returned.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return g;
}

TripRecord trip_of(const std::string& path) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    return read_trip(f);
}

class BookmarkExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied at once, because the setenv below may invalidate the pointer from getenv. An
        // empty saved_ tells TearDown to unset the variable.
        if (const char* old = std::getenv("KOV_DATA_DIR")) saved_ = old;
        ::setenv("KOV_DATA_DIR", data_.path().c_str(), 1);
        SynthOptions o;
        o.seconds = 4;
        o.fps = 10;
        o.start = test::calendar_time(2026, 12, 18, 8, 30, 0);
        o.no_fix_seconds = {3};
        with_gps_ = test::make_record(dir_, o, "gps.doz");
        o.gps = false;
        o.start = test::calendar_time(2026, 12, 18, 8, 31, 0);
        without_gps_ = test::make_record(dir_, o, "nogps.doz");
    }
    void TearDown() override {
        if (saved_.empty()) ::unsetenv("KOV_DATA_DIR");
        else ::setenv("KOV_DATA_DIR", saved_.c_str(), 1);
    }
    // The key is the record's content, not its path. A failed ASSERT leaves this helper but not
    // the test that called it.
    void keep(const std::string& record, const std::vector<Bookmark>& bookmarks) {
        std::string error;
        ASSERT_TRUE(BookmarkStore().Save(Sha256OfFile(record).value(), bookmarks, &error)) << error;
    }

    test::TempDir dir_, data_;
    std::string saved_, with_gps_, without_gps_;
};

TEST_F(BookmarkExport, GpxWaypointsStandAtTheBookmarkedPictureWithItsNote) {
    // One inner list per trip, in the order of the trips below. The numbers are pictures from 0:
    // 35 at 10 per second is 3.5 s, inside the second without a fix.
    const std::vector<std::vector<Bookmark>> bookmarks = {
        {{0, ""}, {15, "near miss\nsecond line"}, {35, "no fix here"}},
        {{5, "no GPS at all"}},
    };
    GpxStats stats;
    const GpxRead g = read_gpx(GpxDocument({trip_of(with_gps_), trip_of(without_gps_)},
                                           QStringLiteral("gps"), &stats, &bookmarks));
    EXPECT_EQ(stats.waypoints, 2);
    EXPECT_EQ(stats.bookmarks_without_position, 2);
    EXPECT_EQ(stats.points, 3);
    ASSERT_EQ(g.waypoints.size(), 2u);
    EXPECT_TRUE(g.waypoints_first);
    ASSERT_EQ(g.points.size(), 3u);
    // Picture 0 is the first second's point; picture 15 lies half a second into the second one.
    EXPECT_EQ((QStringList{g.waypoints[0].lat, g.waypoints[0].lon}), g.points[0].mid(0, 2));
    EXPECT_EQ(g.waypoints[0].time, g.points[0][2]);
    EXPECT_EQ(g.waypoints[0].name, "2026-12-18 08:30:00");  // no note: named by its time
    EXPECT_EQ(g.waypoints[0].desc, "");
    // The position is that of the second's point, not interpolated, while the time is advanced:
    // picture 15 is 1.5 s in, 08:30:01.500 by the recorder and nine hours less in UTC.
    EXPECT_EQ((QStringList{g.waypoints[1].lat, g.waypoints[1].lon}), g.points[1].mid(0, 2));
    EXPECT_EQ(g.points[1][2], "2026-12-17T23:30:01Z");
    EXPECT_EQ(g.waypoints[1].time, "2026-12-17T23:30:01.500Z");
    EXPECT_EQ(g.waypoints[1].name, "near miss");
    EXPECT_EQ(g.waypoints[1].desc, "near miss\nsecond line");
    for (const Waypoint& w : g.waypoints) EXPECT_EQ(w.type, "bookmark");

    // Without bookmarks the document has no waypoint.
    EXPECT_TRUE(read_gpx(GpxDocument({trip_of(with_gps_)}, QStringLiteral("gps"))).waypoints.empty());
}

TEST_F(BookmarkExport, KovtoolTakesTheBookmarksKeptForTheRecordsContent) {
    keep(with_gps_, {{15, "near miss"}, {22, ""}});
    keep(without_gps_, {{3, "parked, \"dented\""}});

    const std::string csv = dir_.file("out.csv");
    test::RunResult r =
        test::run_program({test::kovtool_path(), "csv", "--out", csv, with_gps_, without_gps_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(test::read_csv(test::read_text_file(csv), &rows));
    ASSERT_EQ(rows.size(), 81u);
    EXPECT_EQ(rows[0].back(), "bookmark");
    std::vector<std::pair<size_t, std::string>> marked;
    // Row 0 is the header, so i - 1 numbers the pictures across both records.
    for (size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].back().empty()) marked.push_back({i - 1, rows[i].back()});
    // Picture 3 of the second record comes out as 40 + 3 = 43. A bookmark without a note is
    // written as 1, since an empty cell means no bookmark.
    EXPECT_EQ(marked, (std::vector<std::pair<size_t, std::string>>{
                          {15, "near miss"}, {22, "1"}, {43, "parked, \"dented\""}}));

    const std::string gpx = dir_.file("out.gpx");
    r = test::run_program({test::kovtool_path(), "gpx", "--out", gpx, with_gps_, without_gps_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Pictures 15 and 22 lie in seconds with a fix; the one in the record without GPS has no
    // position.
    EXPECT_NE(r.out.find("\"waypoints\": 2, \"bookmarks_without_position\": 1"), std::string::npos)
        << r.out;
    const GpxRead g = read_gpx(QByteArray::fromStdString(test::read_text_file(gpx)));
    ASSERT_EQ(g.waypoints.size(), 2u);
    EXPECT_EQ(g.waypoints[0].name, "near miss");

    // A damaged bookmark file is named and the export goes on without its bookmarks.
    test::write_text_file(BookmarkStore().FileFor(Sha256OfFile(with_gps_).value()), "{oops");
    r = test::run_program({test::kovtool_path(), "csv", "--out", csv, with_gps_});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("damaged bookmark file"), std::string::npos) << r.err;
    rows.clear();
    ASSERT_TRUE(test::read_csv(test::read_text_file(csv), &rows));
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].back(), "") << i;
}

// A bookmark at a picture the record does not have (a record cut short, or marked in a longer
// copy) is left out of every export with a word naming it, and stays in the store.
TEST_F(BookmarkExport, ABookmarkPastTheRecordsEndIsNamedAndKept) {
    const std::vector<Bookmark> kept = {{15, "near miss"}, {40, "just past"}, {400, "far past"}};
    keep(with_gps_, kept);
    const std::vector<std::vector<std::string>> commands = {
        {"csv", "--out", dir_.file("out.csv"), with_gps_},
        {"gpx", "--out", dir_.file("out.gpx"), with_gps_},
        {"evidence", "--no-clip", "--out", dir_.file("pack"), with_gps_},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> argv = {test::kovtool_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const test::RunResult r = test::run_program(argv);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find(with_gps_ + ": 2 bookmarks at pictures 40, 400, past the record's end "
                                         "(it has 40 pictures): kept with the record's bookmarks, left out here"),
                  std::string::npos)
            << r.err;
        std::string error;
        EXPECT_EQ(BookmarkStore().Load(Sha256OfFile(with_gps_).value(), &error), kept) << error;
    }
    EXPECT_EQ(BookmarksPastTheEndNote({{3, ""}}, 4), "") << "inside the record: nothing to say";
    EXPECT_NE(BookmarksPastTheEndNote({{4, ""}}, 4).find("a bookmark at picture 4, past"), std::string::npos);
}

}  // namespace
}  // namespace kov
