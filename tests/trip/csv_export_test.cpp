// The data export read back with a CSV reader: one row per picture, times, positions that can be
// places only, the G-sensor values, the event flag and the bookmarks' notes.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "trip/csv_export.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"
#include "tests/engine/record_bytes.h"
#include "tests/trip/csv_reader.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using test_bytes::InfoFields;
using test_bytes::RecordBytes;

// Second s of a recording from 2012-02-28 23:59:58 (a leap year: the 29th follows).
InfoFields second(int s, uint32_t ts, const std::string& gps) {
    InfoFields f;
    const uint8_t date[7] = {12, 2, uint8_t(s < 2 ? 28 : 29), uint8_t(s < 2 ? 23 : 0),
                             uint8_t(s < 2 ? 59 : 0), uint8_t(s < 2 ? 58 + s : s - 2), 0};
    std::copy(date, date + 7, f.date);
    f.timestamp = ts;
    f.gps = gps;
    f.frame_rate = 30;
    f.status = uint8_t(60 + s);
    return f;
}

std::vector<std::vector<std::string>> csv_of(const std::string& path, const std::string& name,
                                             const std::vector<Bookmark>& bookmarks = {}) {
    FileIO f;
    EXPECT_TRUE(f.open(path));
    const TripRecord trip = read_trip(f);
    std::string text = csv_header();
    const RecorderClock clock = clock_from_gps(trip);
    append_csv_rows(trip, name, find_driving_events(g_samples(trip), EventSettings{}), &clock,
                    &text, bookmarks);
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(test::read_csv(text, &rows)) << text;
    return rows;
}

TEST(CsvExport, RowsArePicturesWithTimesPositionsAndGValues) {
    // Five seconds, two pictures each: a fix; a GGA sentence (the fix carries on, as the
    // window shows it); 0/0; a latitude of 95 degrees; no fix (status V).
    const char* gps[5] = {
        "$GPRMC,145958,A,3734.554,N,12658.608,E,010.0,084.4,280212,,,A",
        "$GPGGA,145959,3734.554,N,12658.608,E,1,08,0.9,545.4,M,46.9,M,,",
        "$GPRMC,150000,A,0000.000,N,00000.000,E,010.0,084.4,290212,,,A",
        "$GPRMC,150001,A,9500.000,N,12658.608,E,010.0,084.4,290212,,,A",
        "$GPRMC,150002,V,,,,,,,290212,,,N",
    };
    RecordBytes r;
    for (int s = 0; s < 5; ++s) {
        r.pad();
        r.info(second(s, uint32_t(s * 1000), gps[s]));
        r.video(true, 40, 0x01, s == 2 ? 0x80 : 0x02, 0x3F);
        r.video(false, 20, 0xFF, 0x02, 0x3F);
    }
    test::TempDir dir;
    const std::string path = dir.file("rec.doz");
    ASSERT_TRUE(r.write(path));

    const auto rows = csv_of(path, "card/KOV, front.doz");
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "record", "latitude", "longitude",
                                                 "speed_kmh", "gx_mg", "gy_mg", "gz_mg",
                                                 "status", "event", "utc_time",
                                                 "bookmark"}));
    for (const auto& row : rows) ASSERT_EQ(row.size(), 12u);
    // The sentences' UTC is 9 hours behind the recording time.
    EXPECT_EQ(rows[1][10], "2012-02-28T14:59:58.000Z");
    EXPECT_EQ(rows[6][10], "2012-02-28T15:00:00.033Z");
    EXPECT_EQ(rows[1][0], "2012-02-28 23:59:58.000");
    EXPECT_EQ(rows[2][0], "2012-02-28 23:59:58.033");
    EXPECT_EQ(rows[5][0], "2012-02-29 00:00:00.000");
    EXPECT_EQ(rows[1][1], "card/KOV, front.doz");
    EXPECT_EQ(rows[1][2], "37.5759");
    EXPECT_EQ(rows[1][3], "126.97681");  // the parser works in single precision
    EXPECT_EQ(rows[1][4], "18.52");
    EXPECT_EQ(rows[3][2], "37.5759");  // carried over the GGA second
    for (int row : {5, 6, 7, 8, 9, 10}) {
        EXPECT_EQ(rows[size_t(row)][2], "") << row;
        EXPECT_EQ(rows[size_t(row)][3], "") << row;
        EXPECT_EQ(rows[size_t(row)][4], "") << row;
    }
    EXPECT_EQ(rows[1][5], "16");
    EXPECT_EQ(rows[2][5], "-16");
    EXPECT_EQ(rows[5][6], "-2048");
    EXPECT_EQ(rows[1][7], "1008");
    EXPECT_EQ(rows[9][8], "64");
}

TEST(CsvExport, TheBrakingRowsOfASynthesizedDriveAreMarked) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 12;
    o.fps = 10;
    SynthReport rep;
    const std::string path = test::make_record(dir, o, &rep);
    const auto rows = csv_of(path, "x.doz");
    ASSERT_EQ(rows.size(), rep.video_positions.size() + 1);
    // The braking begins at 6 s (picture 60): its rows are marked, those long before are not.
    size_t first_marked = 0;
    int min_gy = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][9] == "1" && first_marked == 0 && std::stoi(rows[i][6]) < -300)
            first_marked = i - 1;
        min_gy = std::min(min_gy, std::stoi(rows[i][6]));
    }
    EXPECT_NEAR(double(first_marked), 60.0, 2.0);
    EXPECT_LT(min_gy, -500);
    EXPECT_EQ(rows[40][9], "0");
}

TEST(CsvExport, TheLastColumnCarriesTheBookmarksNotes) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    o.fps = 10;
    const std::string path = test::make_record(dir, o);
    // Unsorted, one without a note, one with the CSV's own separators, one past the record.
    const auto rows = csv_of(path, "x.doz",
                             {{29, "end"}, {0, ""}, {12, "car cut in, \"close\"\r\nsecond line"},
                              {500, "not in this record"}});
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[0].back(), "bookmark");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), rows[0].size());
        const std::string expected = i == 1    ? "1"
                                     : i == 13 ? "car cut in, \"close\"\r\nsecond line"
                                     : i == 30 ? "end"
                                     : i == 0  ? "bookmark"
                                               : "";
        EXPECT_EQ(rows[i].back(), expected);
    }
}

}  // namespace
}  // namespace kov
