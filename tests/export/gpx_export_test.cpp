// The route export read back as XML: points per second with a fix, UTC times, a new segment per
// record and where the fix was lost for more than 5 s, and impossible positions left out.
#include <QByteArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/file_io.h"
#include "features/export/gpx_export.h"
#include "tests/engine/record_bytes.h"
#include "tests/support/fixtures.h"
#include "trip/trip_summary.h"

namespace kov {
namespace {

struct Point {
    QString lat, lon, time, speed, course;
};
using Track = std::vector<std::vector<Point>>;  // segments

// Reads the document as XML; fails the test when it is not well-formed GPX 1.1.
Track read_gpx_points(const QByteArray& doc) {
    Track t;
    QXmlStreamReader r(doc);
    const QString gpx = QStringLiteral("http://www.topografix.com/GPX/1/1");
    const QString ext = QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2");
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == u"gpx") {
            EXPECT_EQ(r.namespaceUri(), gpx);
            EXPECT_EQ(r.attributes().value(QStringLiteral("version")), u"1.1");
        } else if (r.name() == u"trkseg") {
            t.emplace_back();
        } else if (r.name() == u"trkpt") {
            EXPECT_FALSE(t.empty());
            if (t.empty()) t.emplace_back();
            t.back().push_back(Point{r.attributes().value(QStringLiteral("lat")).toString(),
                                     r.attributes().value(QStringLiteral("lon")).toString(), {}, {}, {}});
        } else if (r.name() == u"time" && !t.empty() && !t.back().empty()) {
            t.back().back().time = r.readElementText();
        } else if (r.namespaceUri() == ext && r.name() == u"speed") {
            t.back().back().speed = r.readElementText();
        } else if (r.namespaceUri() == ext && r.name() == u"course") {
            t.back().back().course = r.readElementText();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return t;
}

TripRecord trip_at(const std::string& path) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    return read_trip(f);
}

TEST(GpxExport, OnePointPerSecondWithAFixAndSegmentsPerRecordAndAtALostFix) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 20;
    o.fps = 5;
    o.start = test::calendar_time(2026, 12, 18, 8, 30, 0);
    // 6 s without a fix (a new segment), then 3 s (the same segment goes on).
    o.no_fix_seconds = {4, 5, 6, 7, 8, 9, 14, 15, 16};
    const std::string a = test::make_record(dir, o, "a.doz");
    o.no_fix_seconds.clear();
    o.seconds = 3;
    o.start = test::calendar_time(2026, 12, 18, 8, 31, 0);
    const std::string b = test::make_record(dir, o, "b.doz");

    GpxStats stats;
    const Track t = read_gpx_points(GpxDocument({trip_at(a), trip_at(b)}, QStringLiteral("a"), &stats));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].size(), 4u);
    EXPECT_EQ(t[1].size(), 7u);
    EXPECT_EQ(t[2].size(), 3u);
    EXPECT_EQ(stats.points, 14);
    EXPECT_EQ(stats.segments, 3);
    // The recorder's clock is Korean time; the sentence's own UTC time is taken.
    EXPECT_EQ(t[0][0].time, QStringLiteral("2026-12-17T23:30:00Z"));
    EXPECT_EQ(t[1][0].time, QStringLiteral("2026-12-17T23:30:10Z"));
    EXPECT_EQ(t[2][2].time, QStringLiteral("2026-12-17T23:31:02Z"));
    EXPECT_TRUE(t[0][0].lat.startsWith(QStringLiteral("37.57")));
    EXPECT_TRUE(t[0][0].lon.startsWith(QStringLiteral("126.97")));
    // 46 km/h at the start: 12.78 m/s; the first street runs south.
    EXPECT_EQ(t[0][0].speed, QStringLiteral("12.78"));
    EXPECT_NEAR(t[0][0].course.toDouble(), 175, 10);
}

// A receiver's jump (the distance rule's) ends a segment, so that a reader that sums the
// segments' lengths gets the distance the report and the library give.
TEST(GpxExport, AGpsJumpStartsANewSegment) {
    TripRecord trip;
    const double north_m[] = {0, 10, 20, 2020, 30, 40};  // out 2 km and back within a second each
    for (int i = 0; i < 6; ++i) {
        TripSecond s;
        s.timestamp = uint32_t(i * 1000);
        s.time = test::calendar_time(2026, 12, 18, 8, 30, i);
        s.own_fix = true;
        s.gps.latitude = 37.0 + north_m[i] / 111194.9;
        s.gps.longitude = 127.0;
        trip.seconds.push_back(s);
    }
    const Track t = read_gpx_points(GpxDocument({trip}, QStringLiteral("j")));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].size(), 3u);
    EXPECT_EQ(t[1].size(), 1u);
    EXPECT_EQ(t[2].size(), 2u);
    double sum = 0;
    for (const auto& segment : t)
        for (size_t i = 1; i < segment.size(); ++i)
            sum += distance_m(segment[i - 1].lat.toDouble(), segment[i - 1].lon.toDouble(),
                              segment[i].lat.toDouble(), segment[i].lon.toDouble());
    EXPECT_NEAR(sum, summarize_trip(trip).distance_m, 0.01);
    EXPECT_NEAR(sum, 30, 0.01);
}

TEST(GpxExport, ImpossiblePositionsAreNoPointsAndTimesWithoutADateComeFromTheLocalClock) {
    test_bytes::RecordBytes r;
    const char* gps[] = {
        "$GPRMC,000001,A,3734.554,N,12658.608,E,010.0,084.4,,,,A",  // no date: local clock
        "$GPRMC,000002,A,0000.000,N,00000.000,E,010.0,084.4,010326,,,A",
        "$GPRMC,000003,A,9500.000,N,12658.608,E,010.0,084.4,010326,,,A",
        "$GPRMC,000004,A,3734.554,N,19000.000,E,010.0,084.4,010326,,,A",
        "$GPRMC,000005,A,nan,N,12658.608,E,010.0,084.4,010326,,,A",
        "$GPRMC,000006,V,,,,,,,010326,,,N",
        "$GPGGA,000007,3734.554,N,12658.608,E,1,08,0.9,545.4,M,46.9,M,,",
        "$GPRMC,000008,A,3734.554,S,12658.608,W,010.0,084.4,010326,,,A",
    };
    for (int s = 0; s < 8; ++s) {
        test_bytes::InfoFields f;
        const uint8_t date[7] = {26, 3, 1, 9, 0, uint8_t(s), 0};
        std::copy(date, date + 7, f.date);
        f.timestamp = uint32_t(s * 1000);
        f.gps = gps[s];
        r.pad();
        r.info(f);
        r.video(true, 30);
    }
    test::TempDir dir;
    const std::string path = dir.file("rec.doz");
    ASSERT_TRUE(r.write(path));

    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    const Track t = read_gpx_points(GpxDocument({trip_at(path)}, QStringLiteral("rec")));
    if (old_tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();

    // Points: the first second and the last; 7 s lie between them (a new segment).
    ASSERT_EQ(t.size(), 2u);
    ASSERT_EQ(t[0].size(), 1u);
    ASSERT_EQ(t[1].size(), 1u);
    EXPECT_EQ(t[0][0].time, QStringLiteral("2026-03-01T00:00:00Z"));  // 09:00 in Seoul
    EXPECT_EQ(t[1][0].time, QStringLiteral("2026-03-01T00:00:08Z"));
    EXPECT_EQ(t[1][0].lat, QStringLiteral("-37.5759"));
    EXPECT_EQ(t[1][0].lon, QStringLiteral("-126.97681"));
}

}  // namespace
}  // namespace kov
