// Exports of several records put them in the order they were recorded (by UTC where the
// recorder's clock is known), whatever order a shell glob gives; --keep-order keeps the given one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace kov {
namespace {

// The records in the order their rows first appear in a CSV (column 2).
std::vector<std::string> records_in(const std::string& csv) {
    std::vector<std::string> seen;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        const size_t a = line.find(',');
        const std::string record = line.substr(a + 1, line.find(',', a + 1) - a - 1);
        if (seen.empty() || seen.back() != record) seen.push_back(record);
    }
    return seen;
}

TEST(ExportOrder, RecordsGoInTheOrderTheyWereRecordedUnlessKeepOrder) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    o.audio = false;
    o.start = test::calendar_time(2012, 5, 1, 10, 0, 0);
    const std::string a = test::make_record(dir, o);  // CONT 2012, 01:00 UTC
    o.start = test::calendar_time(2026, 12, 18, 8, 30, 0);
    const std::string b = test::make_record(dir, o);  // CONT 2026
    o.kind = SynthOptions::Sensor;
    o.start = test::calendar_time(2012, 5, 1, 3, 0, 0);
    o.utc_offset_minutes = 0;                         // another recorder, set to UTC
    const std::string c = test::make_record(dir, o);  // EVTs 2012, 03:00 local and UTC
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());

    // As a glob lists them: CONT_120501, CONT_261218, EVTs_120501. By local time c would come
    // first; in UTC a does.
    const test::RunResult sorted = test::kovtool({"csv", "--out", "-", a, b, c});
    ASSERT_EQ(sorted.exit_code, 0) << sorted.err;
    EXPECT_EQ(records_in(sorted.out), (std::vector<std::string>{a, c, b}));
    EXPECT_NE(sorted.err.find("--keep-order"), std::string::npos) << sorted.err;

    const test::RunResult kept = test::kovtool({"csv", "--out", "-", "--keep-order", a, b, c});
    ASSERT_EQ(kept.exit_code, 0) << kept.err;
    EXPECT_EQ(records_in(kept.out), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(kept.err.find("--keep-order"), std::string::npos) << kept.err;

    // Already in order: nothing said.
    const test::RunResult in_order = test::kovtool({"csv", "--out", "-", a, c, b});
    EXPECT_EQ(records_in(in_order.out), (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(in_order.err.find("--keep-order"), std::string::npos) << in_order.err;

    // Every export that takes several records says so in its help and takes the option.
    for (const char* command : {"csv", "gpx", "clip", "evidence"}) {
        const test::RunResult help = test::kovtool({command, "--help"});
        EXPECT_NE(help.out.find("--keep-order"), std::string::npos) << command;
        EXPECT_NE(help.out.find("in the order they were recorded"), std::string::npos) << command;
    }
    const std::string gpx = dir.file("route.gpx");
    const test::RunResult route = test::kovtool({"gpx", "--out", gpx, a, b, c});
    ASSERT_EQ(route.exit_code, 0) << route.err;
    const std::string text = test::read_text_file(gpx);
    // The points' times rise: 2012 before 2026.
    EXPECT_LT(text.find("<time>2012-05-01T03:00"), text.find("<time>2026-12-"));
    EXPECT_LT(text.find("<time>2012-05-01T01:00"), text.find("<time>2012-05-01T03:00"));
}

}  // namespace
}  // namespace kov
