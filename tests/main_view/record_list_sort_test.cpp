// The record list's column titles sort it (the list's own order stays the default), and its
// note names an empty folder and counts the .doz files that are no recordings.
#include <QTest>

#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"

namespace kov {
namespace {

using test::qs;

class RecordListSortTest : public test::ViewTest {};

QStringList names(CRecordFileList* list) {
    QStringList n;
    for (const QString& p : list->rowPaths()) n << QFileInfo(p).fileName();
    return n;
}

TEST_F(RecordListSortTest, TitlesSortByDateTimeAndKind) {
    for (const char* name : {"CONT_261218_093000.doz", "EVTs_261217_101500.doz",
                             "CONT_261217_083000.doz", "EVTp_261218_070000.doz"})
        test::write_text_file(dir_.file(name), "x");
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    const QStringList own = names(list);
    // The list's own order: kind rank, then date and time.
    EXPECT_EQ(own, (QStringList{"EVTs_261217_101500.doz", "EVTp_261218_070000.doz",
                                "CONT_261217_083000.doz", "CONT_261218_093000.doz"}));
    struct Case {
        int title;
        QStringList order;
    } cases[] = {
        {869, {"CONT_261217_083000.doz", "EVTs_261217_101500.doz", "EVTp_261218_070000.doz",
               "CONT_261218_093000.doz"}},
        {869, {"CONT_261218_093000.doz", "EVTp_261218_070000.doz", "EVTs_261217_101500.doz",
               "CONT_261217_083000.doz"}},
        {869, own},  // the third click: the list's own order again
        {870, {"EVTp_261218_070000.doz", "CONT_261217_083000.doz", "CONT_261218_093000.doz",
               "EVTs_261217_101500.doz"}},
        {872, {"CONT_261217_083000.doz", "CONT_261218_093000.doz", "EVTp_261218_070000.doz",
               "EVTs_261217_101500.doz"}},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(view->Label(c.title), Qt::LeftButton);
        EXPECT_EQ(names(list), c.order) << c.title;
        // Each row keeps its own path: the texts follow the files.
        for (int r = 0; r < list->rowCount(); ++r)
            EXPECT_EQ(list->topLevelItem(r)->data(0, Qt::UserRole).toString(), list->rowPath(r));
    }
    EXPECT_TRUE(view->Label(872)->text().endsWith(QStringLiteral("\u25B2")));
}

TEST_F(RecordListSortTest, TheNoteNamesAnEmptyFolderAndCountsFilesNotListed) {
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    EXPECT_EQ(list->noteText(), QStringLiteral("No recordings in ") + qs(dir_.path()) + u'/');
    for (const char* name : {"holiday.doz", "clip.DOZ", "SETUP.DOZ", "DOZ_TIME.DOZ",
                             "CONT_261218_093000.doz"})
        test::write_text_file(dir_.file(name), "x");
    view->Fill(qs(dir_.path()));
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->noteText(), "2 .doz files not listed: not recordings");
    QFile::remove(qs(dir_.file("clip.DOZ")));
    view->Fill(qs(dir_.path()));
    EXPECT_EQ(list->noteText(), "1 .doz file not listed: not a recording");
    QFile::remove(qs(dir_.file("holiday.doz")));
    view->Fill(qs(dir_.path()));
    EXPECT_TRUE(list->noteText().isEmpty());
}

}  // namespace
}  // namespace kov
