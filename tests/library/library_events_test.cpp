// The catalogue's driving events are whole: kind, duration, peak picture and reading, the same
// as `kovtool events` finds in the record; events of a catalogue written before get their kind.
#include <gtest/gtest.h>

#include "tests/library/library_json.h"

namespace kov::test {
namespace {

class LibraryEvents : public LibraryBackendTest {};
KOV_LIBRARY_BACKENDS(LibraryEvents);

TEST_P(LibraryEvents, TheSameAsKovtoolEventsFindsInTheRecord) {
    TempDir card;
    const std::string path = make_record(card, small_record(calendar_time(2026, 12, 18, 8, 0, 0), 20));
    ASSERT_EQ(kovtool_library({"import", card.path()}).exit_code, 0);
    const auto direct = json_lines(run_program({kovtool_path(), "events", path}).out);
    const auto stored = json_lines(kovtool_library({"events"}).out);
    ASSERT_FALSE(direct.empty());
    ASSERT_EQ(stored.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(str(stored[i], "kind"), str(direct[i], "kind")) << i;
        EXPECT_EQ(str(stored[i], "axis"), str(direct[i], "axis")) << i;
        EXPECT_EQ(stored[i].value("peak_mg").toInt(), direct[i].value("peak_mg").toInt()) << i;
        EXPECT_EQ(stored[i].value("duration_ms").toInt(), direct[i].value("duration_ms").toInt()) << i;
        EXPECT_EQ(stored[i].value("picture_index").toInt(), direct[i].value("position_index").toInt()) << i;
        EXPECT_EQ(str(stored[i], "time"), str(direct[i], "time").substr(0, 19)) << i;
        EXPECT_TRUE(stored[i].value("peak_picture_index").isDouble()) << i;
        EXPECT_TRUE(stored[i].value("peak_reading_mg").isDouble()) << i;
        EXPECT_FALSE(str(stored[i], "time_utc").empty()) << i;
    }
    // --kind takes what the event was as well as an axis.
    const std::string kind = str(direct[0], "kind");
    const auto of_kind = json_lines(kovtool_library({"events", "--kind", kind}).out);
    EXPECT_FALSE(of_kind.empty());
    for (const QJsonObject& o : of_kind) EXPECT_EQ(str(o, "kind"), kind);
    EXPECT_EQ(kovtool_library({"events", "--kind", "swerve"}).exit_code, 2);
}

}  // namespace
}  // namespace kov::test
