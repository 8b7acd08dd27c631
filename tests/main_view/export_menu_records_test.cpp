// The record list's export menu takes the right-clicked row unless it is one of the checked
// rows, says how many records it will use, and says before asking for a name when records of
// different picture sizes cannot make one clip.
#include <QFileInfo>
#include <QMenu>

#include "app/main_view/main_view_export.h"
#include "tests/main_view/view_fixture.h"

namespace kov {
namespace {

using test::qs;

class ExportMenuRecordsTest : public test::ViewTest {};

TEST_F(ExportMenuRecordsTest, TheRightClickedRowOrTheCheckedOnes) {
    const std::string a = record(2, 0), b = record(2, 1), c = record(2, 2);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    CRecordFileList* list = view->FileList();
    list->setRowChecked(row_of(*view, a), true);
    list->setRowChecked(row_of(*view, b), true);
    struct Case {
        std::string clicked;  // empty: no row under the mouse
        QStringList records;
        QString line;
    } cases[] = {
        {c, {qs(c)}, QStringLiteral("CONT_261218_083200.doz")},
        {a, {qs(a), qs(b)}, QStringLiteral("2 checked records")},
        {"", {qs(a), qs(b)}, QStringLiteral("2 checked records")},
    };
    for (const Case& k : cases) {
        std::unique_ptr<QMenu> menu(
            e->MakeContextMenu(nullptr, k.clicked.empty() ? -1 : row_of(*view, k.clicked)));
        EXPECT_EQ(e->ExportRecords(), k.records) << k.clicked;
        EXPECT_EQ(menu->actions().at(0)->text(), k.line) << k.clicked;
    }
}

// Checked rows go out in the order they were recorded, whatever order the list shows them in
// (a sensor record between two continuous ones is listed apart from them).
TEST_F(ExportMenuRecordsTest, CheckedRecordsGoInTheOrderTheyWereRecorded) {
    const std::string first = record(2, 0), last = record(2, 2);
    SynthOptions o;
    o.seconds = 2;
    o.fps = 10;
    o.kind = SynthOptions::Sensor;
    o.start = CalendarTime{2026, 12, 0, 18, 8, 31, 0, 0};
    const std::string middle = make_record(dir_, o);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    for (const std::string& r : {first, middle, last}) list->setRowChecked(row_of(*view, r), true);
    ASSERT_NE(list->checkedPaths(), (QStringList{qs(first), qs(middle), qs(last)}))
        << "the list shows them in recording order already: no case for the export's order";
    EXPECT_EQ(view->Exports()->ExportRecords(), (QStringList{qs(first), qs(middle), qs(last)}));
}

TEST_F(ExportMenuRecordsTest, DifferentPictureSizesAreSaidBeforeTheNameIsAsked) {
    const std::string small = record(2, 0);
    SynthOptions o;
    o.seconds = 2;
    o.fps = 10;
    o.width = 1280;
    o.height = 1024;
    o.start = CalendarTime{2026, 12, 0, 18, 8, 31, 0, 0};
    const std::string large = make_record(dir_, o);
    auto view = make_view();
    CMainViewExport* e = view->Exports();
    view->FileList()->setRowChecked(row_of(*view, small), true);
    view->FileList()->setRowChecked(row_of(*view, large), true);
    bool asked = false;
    QStringList messages;
    e->SetSaveChooser([&](QWidget*, const QString&, const QString&) {
        asked = true;
        return QString();
    });
    e->SetMessage([&](QWidget*, const QString& text) { messages << text; });
    e->ExportClip();
    EXPECT_FALSE(asked) << "no name asked for a clip that cannot be made";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QFileInfo(qs(large)).fileName()));
    EXPECT_EQ(CMainViewExport::MismatchedPictureSize({qs(small), qs(small)}), QString());
}

}  // namespace
}  // namespace kov
