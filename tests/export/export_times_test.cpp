// Times in the exports of a recorder whose clock is off: the GPX keeps the sentences' UTC, the
// CSV keeps the recorder's time and adds the same UTC moment; without GPS the zone is named.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "tests/support/fixtures.h"
#include "tests/trip/csv_reader.h"

namespace kov {
namespace {

using test::kovtool;

TEST(ExportTimes, GpxAndCsvAgreeOnUtcWhenTheClockIsOffAndTheZoneIsNamedWithoutGps) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    o.fps = 5;
    o.utc_offset_minutes = 5 * 60 + 45;
    o.clock_drift_s = 37;
    const std::string rec = test::make_record(dir, o, "drift.doz");
    o.gps = false;
    const std::string silent = test::make_record(dir, o, "silent.doz");

    ASSERT_EQ(kovtool({"gpx", "--out", dir.file("r.gpx"), rec}).exit_code, 0);
    const QString gpx = QString::fromStdString(test::read_text_file(dir.file("r.gpx")));
    QStringList times;
    for (const auto& m : QRegularExpression(QStringLiteral("<time>([^<]+)</time>")).globalMatch(gpx))
        times << m.captured(1);
    ASSERT_EQ(times.size(), 3) << gpx.toStdString();
    EXPECT_EQ(times[0], QStringLiteral("2026-12-18T02:44:23Z"));

    const test::RunResult csv = kovtool({"csv", "--out", "-", rec});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(test::read_csv(csv.out, &rows));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[1][0], "2026-12-18 08:30:00.000");
    EXPECT_EQ(rows[1][10], "2026-12-18T02:44:23.000Z");
    EXPECT_EQ(rows[11][10], times[2].toStdString().insert(19, ".000"));

    // Without GPS time: the zone given, said on stderr; an unknown zone is a usage error.
    const test::RunResult zoned = kovtool({"csv", "--out", "-", "--tz", "Asia/Kathmandu", silent});
    ASSERT_EQ(zoned.exit_code, 0) << zoned.err;
    EXPECT_NE(zoned.err.find("silent.doz: no GPS time; UTC from the time zone Asia/Kathmandu "
                             "(UTC+05:45)"),
              std::string::npos)
        << zoned.err;
    rows.clear();
    ASSERT_TRUE(test::read_csv(zoned.out, &rows));
    EXPECT_EQ(rows[1][10], "2026-12-18T02:45:00.000Z");
    const test::RunResult bad = kovtool({"csv", "--out", "-", "--tz", "Nowhere/Else", silent});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("Nowhere/Else"), std::string::npos);
}

}  // namespace
}  // namespace kov
