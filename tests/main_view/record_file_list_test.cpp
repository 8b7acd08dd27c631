#include "app/main_view/record_file_list.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "text/text_table.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// The pictures of a Windows-style 12-hour Korean locale: the day-half marker first.
LocalePictures korean_windows_pictures() {
    LocalePictures p = locale_pictures(QLocale(QLocale::Korean, QLocale::SouthKorea));
    p.short_date = QStringLiteral("yyyy-MM-dd");
    p.time = QStringLiteral("tt h:mm:ss");
    return p;
}

LocalePictures us_pictures() { return locale_pictures(QLocale(QLocale::English, QLocale::UnitedStates)); }
LocalePictures german_pictures() { return locale_pictures(QLocale(QLocale::German, QLocale::Germany)); }

QStringList row_names(const QStringList& names) {
    QStringList out;
    for (const QString& n : order_record_names(names)) out << n;
    return out;
}

class RecordFileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No language file: the kinds are the English texts.
        SetLangFile(QString::fromStdString(dir_.file("no_lang.ini")));
    }
    void touch(const QString& name) {
        QFile f(QString::fromStdString(dir_.path()) + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    QString folder() const { return QString::fromStdString(dir_.path()) + "/"; }

    test::TempDir dir_;
};

TEST(RecordFileOrder, RanksThenDateAndTime) {
    // Rank 4: first character 'C'; 3: fourth character 'p'; 2: fourth 's'; 1: the rest.
    const QStringList names = {
        "CONT_100101_120000.doz", "EVTp_100101_110000.doz", "EVTs_100101_100000.doz",
        "CONT_091231_235959.doz", "EVTs_091231_080000.doz", "cont_100101_000000.doz",
        "EVTS_100101_090000.doz", "EVTp_091230_120000.doz", "CONT_100101_115959.doz",
    };
    const QStringList expected = {
        // rank 1: lower-case continuous ('t') and an upper-case 'S' rank with the others
        "cont_100101_000000.doz", "EVTS_100101_090000.doz",
        // rank 2
        "EVTs_091231_080000.doz", "EVTs_100101_100000.doz",
        // rank 3
        "EVTp_091230_120000.doz", "EVTp_100101_110000.doz",
        // rank 4
        "CONT_091231_235959.doz", "CONT_100101_115959.doz", "CONT_100101_120000.doz",
    };
    EXPECT_EQ(row_names(names), expected);
}

TEST(RecordFileOrder, KindRankAndSortKey) {
    struct Case { const char* name; char rank; };
    const Case cases[] = {
        {"CONT_100101_120000.doz", '4'}, {"cont_100101_120000.doz", '1'},
        {"EVTp_100101_120000.doz", '3'}, {"EVTs_100101_120000.doz", '2'},
        {"EVTP_100101_120000.doz", '1'}, {"C", '4'}, {"ap", '3'}, {"xs", '2'}, {"", '1'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record_kind_rank(c.name), QChar(c.rank)) << c.name;
    EXPECT_EQ(record_sort_key("4CONT_100101_120000.doz"), "4100101_120000.doz");
    EXPECT_EQ(record_sort_key("1X_1.doz"), "1X_1.doz");  // shorter than 17: the whole name
}

TEST(RecordFileOrder, EqualKeysTakeTheExchangeSortsOrder) {
    // A and B have equal keys, C a greater one. The exchange sort moves C to the front by
    // swapping it with A, so A ends up behind B: the rows read A, B, C. A stable sort would
    // give B, A, C.
    EXPECT_EQ(row_names({"A_100101_120000.doz", "B_100101_120000.doz", "C_100102_120000.doz"}),
              QStringList({"A_100101_120000.doz", "B_100101_120000.doz", "C_100102_120000.doz"}));
    // With no greater key, equal keys never move and list in reverse.
    EXPECT_EQ(row_names({"A_100101_120000.doz", "B_100101_120000.doz", "X_100101_120000.doz"}),
              QStringList({"X_100101_120000.doz", "B_100101_120000.doz", "A_100101_120000.doz"}));
    // The 17-character tail decides, not the kind part.
    EXPECT_EQ(row_names({"EVTx_100101_120000.doz", "E_100101_110000.doz"}),
              QStringList({"E_100101_110000.doz", "EVTx_100101_120000.doz"}));
}

TEST(RecordFileRow, TextsOfOneName) {
    const LocalePictures us = us_pictures();
    const QString date = record_date_picture(us), time = record_time_picture(us);
    struct Case {
        const char* name;
        const char* date;
        const char* time;
        const char* kind;
    };
    const Case cases[] = {
        {"CONT_091231_235959.doz", "12/31/2009", "11:59:59 PM", "Continuous"},
        {"cont_100102_010203.doz", "1/2/2010", "01:02:03 AM", "Continuous"},
        {"EVTs_100101_120000.doz", "1/1/2010", "12:00:00 PM", "Sensor"},
        {"evtp_100101_130000.doz", "1/1/2010", "01:00:00 PM", "Manual"},
        {"EVTx_100101_130000.doz", "1/1/2010", "01:00:00 PM", "Unknown"},
        {"E_100101_130000.doz", "1/1/2010", "01:00:00 PM", "Unknown"},
        {"X_100101_130000.doz", "1/1/2010", "01:00:00 PM", "Other"},
        {"CONT_240229_235959.doz", "2/29/2024", "11:59:59 PM", "Continuous"},
    };
    for (const Case& c : cases) {
        const auto row = record_row("/cards/", c.name, date, time, us);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->date.toStdString(), c.date) << c.name;
        EXPECT_EQ(row->time.toStdString(), c.time) << c.name;
        EXPECT_EQ(row->kind.toStdString(), c.kind) << c.name;
        EXPECT_EQ(row->path, QString("/cards/") + c.name);
    }
    // The recorder's command files, and names that carry no real date and time: their rows come
    // from the file itself (record_file_start), not from the name.
    for (const char* skipped : {"SETUP.DOZ", "DOZ_TIME.DOZ", "doz_format.doz", "Doz_x_100101.doz",
                                "CONT_1a0101_7x0000.doz", "C_.doz", "crash_evidence.doz",
                                "20261218_083000.doz", "CONT_261399_256199.doz", "CONT_230229_120000.doz",
                                "CONT_261218_240000.doz", "CONT_261131_120000.doz", "CONT_261218_083000 (2).doz",
                                "trip.doz"})
        EXPECT_FALSE(record_row("/cards/", skipped, date, time, us)) << skipped;
}

TEST(RecordFileRow, MidnightHourFollowsTheLocale) {
    // The first hour after midnight: 12 on a twelve-hour clock, except after a two-character
    // day-half marker, where the hour reads 00. Elsewhere the text stays as formatted; minutes
    // and seconds always have two digits.
    struct Case {
        LocalePictures locale;
        const char* time;
    };
    LocalePictures qt_korean = locale_pictures(QLocale(QLocale::Korean, QLocale::SouthKorea));
    const Case cases[] = {
        {korean_windows_pictures(), "\xec\x98\xa4\xec\xa0\x84 00:05:12"},  // 오전 00:05:12
        {qt_korean, "\xec\x98\xa4\xec\xa0\x84 00\xec\x8b\x9c 05\xeb\xb6\x84 12\xec\xb4\x88"},
        {us_pictures(), "12:05:12 AM"},
        {german_pictures(), "00:05:12"},
    };
    for (const Case& c : cases) {
        const auto row = record_row("/", "EVTs_100101_000512.doz", record_date_picture(c.locale),
                                    record_time_picture(c.locale), c.locale);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->time.toStdString(), c.time) << c.locale.time.toStdString();
    }
    // Twelve o'clock noon keeps its 12, and other hours their digits.
    const LocalePictures ko = korean_windows_pictures();
    EXPECT_EQ(record_row("/", "C_100101_120000.doz", "yyyy", record_time_picture(ko), ko)->time,
              QString::fromUtf8("\xec\x98\xa4\xed\x9b\x84 12:00:00"));  // 오후 12:00:00
    EXPECT_EQ(record_row("/", "C_100101_010000.doz", "yyyy", record_time_picture(ko), ko)->time,
              QString::fromUtf8("\xec\x98\xa4\xec\xa0\x84 01:00:00"));
}

TEST_F(RecordFileListTest, FillListsTheRecordingsOfAFolder) {
    for (const char* n : {"SETUP.DOZ", "DOZ_TIME.DOZ", "DOZ_FORMAT.DOZ", "notes.txt",
                          "CONT_100101_120000.DOZ", "EVTs_100101_110000.doz", "x.doz.bak",
                          "EVTp_100101_100000.Doz"})
        touch(n);
    ASSERT_TRUE(QDir(folder()).mkdir("C_100101_090000.doz"));  // a folder is no recording

    CRecordFileList list;
    const LocalePictures de = german_pictures();
    ASSERT_TRUE(list.fill(folder(), de));
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.rowPaths(), QStringList({folder() + "EVTs_100101_110000.doz",
                                            folder() + "EVTp_100101_100000.Doz",
                                            folder() + "CONT_100101_120000.DOZ"}));
    EXPECT_EQ(list.rowText(0, 0), "01.01.2010");
    EXPECT_EQ(list.rowText(0, 1), "11:00:00");
    EXPECT_EQ(list.rowText(0, 2), "Sensor");
    EXPECT_EQ(list.rowText(1, 2), "Manual");
    EXPECT_EQ(list.rowText(2, 2), "Continuous");
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(list.isRowChecked(r));

    // The same rows again; a path without a folder leaves them.
    ASSERT_TRUE(list.fill(folder() + "anything", de));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.rowPath(0), folder() + "EVTs_100101_110000.doz");
    EXPECT_FALSE(list.fill("no-folder", de));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.recordFolder(), folder());

    // A folder that does not exist gives an empty list.
    ASSERT_TRUE(list.fill(folder() + "missing/", de));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.rowPaths().isEmpty());
}

TEST_F(RecordFileListTest, KindsComeFromTheTextTable) {
    const QString ini = QString::fromStdString(dir_.file("kov_lang.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[English]\nCONTINUOUS=Loop\nSENSOR=Impact\n");
    f.close();
    SetLangFile(ini);
    SetLangName("English");
    touch("CONT_100101_120000.doz");
    touch("EVTs_100101_120000.doz");
    touch("EVTp_100101_120000.doz");
    const auto rows = list_record_rows(folder(), us_pictures());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, "Impact");
    EXPECT_EQ(rows[1].kind, "Manual");
    EXPECT_EQ(rows[2].kind, "Loop");
}

TEST_F(RecordFileListTest, SelectionCheckBoxesAndCheckAll) {
    for (const char* n : {"CONT_100101_120000.doz", "CONT_100101_130000.doz", "CONT_100101_140000.doz"})
        touch(n);
    CRecordFileList list;
    QSignalSpy changed(&list, &CRecordFileList::recordItemChanged);
    ASSERT_TRUE(list.fill(folder(), us_pictures()));
    // Filling is a change, with no row selected.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QString());

    list.selectRow(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), folder() + "CONT_100101_130000.doz");
    EXPECT_EQ(list.selectedRow(), 1);

    // Checking another row's box reports the selected row again.
    list.setRowChecked(2, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), folder() + "CONT_100101_130000.doz");
    EXPECT_EQ(list.checkedPaths(), QStringList({folder() + "CONT_100101_140000.doz"}));

    // Check-all inverts its value and sets every box to match.
    EXPECT_EQ(list.checkAllValue(), 0);
    list.OnCheckAll();
    EXPECT_EQ(list.checkAllValue(), 1);
    EXPECT_EQ(list.checkedPaths().size(), 3);
    EXPECT_EQ(list.checkedPaths().front(), folder() + "CONT_100101_120000.doz");
    ASSERT_EQ(changed.count(), 1);
    list.OnCheckAll();
    EXPECT_EQ(list.checkAllValue(), 0);
    EXPECT_TRUE(list.checkedPaths().isEmpty());

    // New rows start unchecked, whatever the box says.
    list.OnCheckAll();
    ASSERT_TRUE(list.fill(folder(), us_pictures()));
    EXPECT_TRUE(list.checkedPaths().isEmpty());
    EXPECT_EQ(list.selectedRow(), -1);

    QSignalSpy doubled(&list, &CRecordFileList::recordDoubleClicked);
    emit list.itemDoubleClicked(list.topLevelItem(2), 0);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.takeFirst().at(0).toString(), folder() + "CONT_100101_140000.doz");
}

TEST_F(RecordFileListTest, KovtoolListPrintsTheListsRows) {
    // The texts kovtool reads: the language file beside it, the system's language.
    SetLangFile(QString(KOV_BIN_DIR) + "/kov_lang.ini");
    SetLangName(SystemLangName());
    for (const char* n : {"DOZ_TIME.DOZ", "EVTs_100101_000512.doz", "CONT_091231_235959.doz",
                          "EVTp_100101_130000.doz", "X\"_100101_120000.doz"})
        touch(n);
    const auto result = test::run_program({test::kovtool_path(), "list", dir_.path(), "--locale", "en_US"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QStringList lines = QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
    const auto rows = list_record_rows(folder(), us_pictures());
    ASSERT_EQ(lines.size(), qsizetype(rows.size()));
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& line = lines[qsizetype(i)];
        EXPECT_TRUE(line.startsWith("{\"date\": ")) << line.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(o.value("date").toString(), rows[i].date);
        EXPECT_EQ(o.value("time").toString(), rows[i].time);
        EXPECT_EQ(o.value("kind").toString(), rows[i].kind);
        EXPECT_EQ(o.value("path").toString(), rows[i].path);
    }
    EXPECT_EQ(rows[1].time, "12:05:12 AM");
    EXPECT_EQ(rows[0].path, folder() + "X\"_100101_120000.doz");

    const auto missing = test::run_program({test::kovtool_path(), "list", dir_.file("nope")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("nope"), std::string::npos);
    EXPECT_EQ(test::run_program({test::kovtool_path(), "list"}).exit_code, 2);
}

}  // namespace
}  // namespace kov
