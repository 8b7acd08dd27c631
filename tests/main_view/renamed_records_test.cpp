// Records renamed or copied by their owner keep their real start time (from the record's first
// info chunk) and a kind; a .doz file that is no record is counted, never shown with a date.
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "app/main_view/record_file_list.h"
#include "text/text_table.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
LocalePictures us_pictures() { return locale_pictures(QLocale(QLocale::English, QLocale::UnitedStates)); }

class RenamedRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { SetLangFile(qs(dir_.file("no_lang.ini"))); }
    // A record starting at `start` (the recorder's clock) under `name`.
    void record(const std::string& name, CalendarTime start, int junk = 0) {
        SynthOptions o;
        o.seconds = 1;
        o.fps = 5;
        o.audio = false;
        o.start = start;
        o.junk_before = static_cast<size_t>(junk);
        ASSERT_FALSE(test::make_record(dir_, o, name).empty());
    }
    QString folder() const { return qs(dir_.path()) + "/"; }
    test::TempDir dir_;
};

TEST_F(RenamedRecordsTest, ARenamedRecordShowsItsOwnStartAndAKind) {
    record("CONT_261218_083000.doz", test::calendar_time(2026, 12, 18, 8, 30, 0));
    record("crash_evidence.doz", test::calendar_time(2012, 3, 4, 5, 6, 7));
    record("my_trip_home.doz", test::calendar_time(2025, 7, 1, 18, 0, 0));
    record("20261218_083000.doz", test::calendar_time(2026, 12, 18, 8, 30, 0), 3000);  // junk before it
    record("CONT_261399_256199.doz", test::calendar_time(2026, 11, 30, 23, 59, 59));
    record("EVTs copy.doz", test::calendar_time(2026, 12, 17, 9, 0, 0));
    for (const char* no_record : {"notes.doz", "empty.doz", "trip.doz"})
        test::write_text_file(dir_.file(no_record), std::string(no_record) == "empty.doz" ? "" : "not a record\n");
    test::write_text_file(dir_.file("DOZ_TIME.DOZ"), "2026 12 18 08 30 00");

    const RecordListing listing = list_record_folder(folder(), us_pictures());
    struct Row {
        const char* name;
        const char* date;
        const char* time;
        const char* kind;
    };
    // The recorder's names in their order, then the others by their start time.
    const Row want[] = {
        {"CONT_261218_083000.doz", "12/18/2026", "08:30:00 AM", "Continuous"},
        {"crash_evidence.doz", "3/4/2012", "05:06:07 AM", "Other"},
        {"my_trip_home.doz", "7/1/2025", "06:00:00 PM", "Other"},
        {"CONT_261399_256199.doz", "11/30/2026", "11:59:59 PM", "Continuous"},
        {"EVTs copy.doz", "12/17/2026", "09:00:00 AM", "Sensor"},
        {"20261218_083000.doz", "12/18/2026", "08:30:00 AM", "Other"},
    };
    ASSERT_EQ(listing.rows.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(listing.rows[i].path, folder() + want[i].name) << i;
        EXPECT_EQ(listing.rows[i].date.toStdString(), want[i].date) << want[i].name;
        EXPECT_EQ(listing.rows[i].time.toStdString(), want[i].time) << want[i].name;
        EXPECT_EQ(listing.rows[i].kind.toStdString(), want[i].kind) << want[i].name;
    }
    EXPECT_EQ(listing.not_records, 3);  // the command file is not counted

    // The list control shows the same, says what it left out, and sorts them by their real time.
    CRecordFileList list;
    ASSERT_TRUE(list.fill(folder(), us_pictures()));
    ASSERT_EQ(list.rowCount(), static_cast<int>(std::size(want)));
    EXPECT_EQ(list.noteText(), "3 .doz files not listed: not recordings");
    list.cycleSort(0);
    EXPECT_EQ(list.rowPath(0), folder() + "crash_evidence.doz");
    EXPECT_EQ(list.rowPath(1), folder() + "my_trip_home.doz");
    EXPECT_EQ(list.rowPath(4), folder() + "CONT_261218_083000.doz");  // equal times: the list's own order
    EXPECT_EQ(list.rowPath(5), folder() + "20261218_083000.doz");
}

TEST_F(RenamedRecordsTest, TheStartComesFromTheFirstInfoChunkAndMustBeReal) {
    record("a.doz", test::calendar_time(2026, 2, 28, 23, 59, 59));
    ASSERT_TRUE(record_file_start(folder() + "a.doz"));
    const CalendarTime t = *record_file_start(folder() + "a.doz");
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{2026, 2, 28, 23, 59, 59}));
    // The first info chunk's month made 13: no start, rather than a made-up one.
    std::vector<uint8_t> bytes = test::read_file(dir_.file("a.doz"));
    ASSERT_GT(bytes.size(), 18u);
    bytes[17] = 13;
    test::write_file(dir_.file("b.doz"), bytes);
    EXPECT_FALSE(record_file_start(folder() + "b.doz"));
    EXPECT_FALSE(record_file_start(folder() + "missing.doz"));
}

}  // namespace
}  // namespace kov
