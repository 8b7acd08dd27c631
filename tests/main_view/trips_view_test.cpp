// The library in the window: a folder imported under the progress dialog, the TRIPS view in
// place of the file list (newest first; selecting draws the whole route, a double click plays
// the trip), "Recordings near here..." playing from the pass's picture, and a window that
// works without any library.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include "app/main_view/main_view_trips.h"
#include "platform/qt/locale_format.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"
#include "ui/controls/bitmap_slider.h"
#include "app/main_view/main_view_layout.h"
#include "ui/widgets/google_map.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class TripsViewTest : public test::ViewTest {
protected:
    CMainViewTrips* trips_of(C_mirn_eye_player_exe_view& view) {
        CMainViewTrips* t = view.Trips();
        t->SetLocation(qs(library_.file("library.sqlite")));
        t->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
        return t;
    }
    test::TempDir library_;
    QStringList messages_;
};

TEST_F(TripsViewTest, ImportedFolderGivesTripsNewestFirstThatDrawAndPlay) {
    const std::string a = record(3, 0), b = record(3, 1), later = record(3, 20);
    set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Restore {
        ~Restore() { clear_system_locale_override(); }
    } restore;
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    t->ImportFolder(qs(dir_.path()));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.front(), GetLangText(lang::LIBRARY_IMPORTED).arg(3).arg(0).arg(0).arg(0));

    t->ToggleButton()->click();
    ASSERT_TRUE(t->TripsShown());
    EXPECT_FALSE(view->FileList()->isVisible());
    QTreeWidget* list = t->TripList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // From the first picture's time to the last one's, the date as the file list writes it;
    // the length to the nearest second.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("08:50:00-08:50:02"));  // the later one
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("0:00:03"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("08:30:00-08:31:02"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("0:01:03"));
    const int row_a = row_of(*view, a);
    EXPECT_EQ(view->FileList()->rowText(row_a, 1), QStringLiteral("08:30:00 AM"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), view->FileList()->rowText(row_a, 0));
    EXPECT_EQ(t->ShownTrips()[1].paths, (std::vector<std::string>{a, b}));

    // Selecting the older trip draws both of its records, each a line of its own.
    list->setCurrentItem(list->topLevelItem(1));
    const auto& route = view->MapPage()->Route();
    int breaks = 0, points = 0;
    for (const MapRoutePoint& p : route) (p.latitude == -9 ? breaks : points)++;
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(points, 6);
    EXPECT_TRUE(view->MapPage()->isVisible());

    // A double click plays the trip's records as one play list.
    t->PlayTrip(1);
    EXPECT_EQ(view->CurrentRecord(), qs(a));
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 2; }));

    t->ToggleButton()->click();
    EXPECT_FALSE(t->TripsShown());
    EXPECT_TRUE(view->FileList()->isVisible());
}

TEST_F(TripsViewTest, RecordingsNearHerePlaysFromThePassesPicture) {
    record(4, 0);
    const std::string second = record(4, 1);
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    t->ImportFolder(qs(dir_.path()));
    // A place the second record passes at its third second.
    QString error;
    auto lib = library::OpenLibrary(qs(library_.file("library.sqlite")), &error);
    ASSERT_TRUE(lib) << error.toStdString();
    library::StoredRecord stored;
    std::vector<library::StoredRecord> records;
    ASSERT_TRUE(lib->Records(&records, &error));
    ASSERT_EQ(records.size(), 2u);
    std::vector<library::RoutePoint> route;
    ASSERT_TRUE(lib->Route(records[1].id, &route, &error));
    ASSERT_EQ(route.size(), 4u);
    const library::RoutePoint place = route[2];

    std::unique_ptr<QMenu> menu(t->MakePlaceMenu(place.latitude, place.longitude, nullptr));
    QAction* action = menu->findChild<QAction*>(QStringLiteral("recordingsNear"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    auto* dlg = view->findChild<QDialog*>(QStringLiteral("recordingsNearDialog"));
    ASSERT_NE(dlg, nullptr);
    auto* passes = dlg->findChild<QTreeWidget*>(QStringLiteral("passList"));
    ASSERT_NE(passes, nullptr);
    // The synthesized drive starts at the same place every time: both records pass.
    ASSERT_GE(passes->topLevelItemCount(), 1);
    int row = -1;
    for (int i = 0; i < passes->topLevelItemCount(); ++i)
        if (passes->topLevelItem(i)->toolTip(1) == qs(second)) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(passes->topLevelItem(row)->text(2), QStringLiteral("0"));
    emit passes->itemDoubleClicked(passes->topLevelItem(row), 0);

    EXPECT_EQ(view->CurrentRecord(), qs(second));
    // Straight after the double click, before playback could have got there by itself.
    const int at = view->Slider(idc::kPositionSlider)->GetPosition();
    EXPECT_GE(at, int(place.picture_index));
    EXPECT_LT(at, int(place.picture_index) + 5);
}

// Trips shown while another program imports into the library: the new records appear once it
// has committed them, and nothing is reported as an error meanwhile.
TEST_F(TripsViewTest, AnotherProgramsImportShowsWhenItEnds) {
    for (int i = 0; i < 8; ++i) record(20, i * 3);
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    t->ShowTrips(true);
    EXPECT_EQ(t->TripList()->topLevelItemCount(), 0);
    QProcess importer;
    importer.start(qs(test::kovtool_path()),
                   {QStringLiteral("library"), QStringLiteral("--library"), qs(library_.file("library.sqlite")),
                    QStringLiteral("import"), QStringLiteral("--jobs"), QStringLiteral("2"), qs(dir_.path())});
    ASSERT_TRUE(importer.waitForStarted());
    ASSERT_TRUE(wait_until([&] { return importer.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(importer.exitCode(), 0) << importer.readAllStandardError().toStdString();
    EXPECT_TRUE(wait_until([&] { return t->TripList()->topLevelItemCount() == 8; }));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
}

TEST_F(TripsViewTest, WithoutAUsableLibraryTheFileListStillWorks) {
    record(2, 0);
    test::write_text_file(library_.file("library.sqlite"), "not a library");
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    EXPECT_EQ(view->FileList()->rowCount(), 1);
    view->Fill(qs(dir_.path()));
    EXPECT_EQ(view->FileList()->rowCount(), 1);
    t->ShowTrips(true);
    EXPECT_EQ(t->TripList()->topLevelItemCount(), 0);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.front().startsWith(GetLangText(lang::LIBRARY_UNAVAILABLE)));
    EXPECT_TRUE(messages_.front().contains(QStringLiteral("not an SQLite database")));
    EXPECT_EQ(test::read_text_file(library_.file("library.sqlite")), "not a library");
}

TEST_F(TripsViewTest, TheListsHeaderNamesTheTripsWhileTheyShow) {
    record(3, 0);
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    CLabel* header = view->Label(idc::kFileListTitle);
    EXPECT_EQ(header->text(), GetLangText(lang::FILE_LIST));
    t->ShowTrips(true);
    EXPECT_EQ(header->text(), GetLangText(lang::TRIPS));
    t->ShowTrips(false);
    EXPECT_EQ(header->text(), GetLangText(lang::FILE_LIST));
}

TEST_F(TripsViewTest, AnImportNamesTheFilesThatFailed) {
    record(3, 0);
    const std::string bad = dir_.file("CONT_261218_090000.doz");
    test::write_text_file(bad, std::string(5000, 'x'));
    auto view = make_view();
    CMainViewTrips* t = trips_of(*view);
    t->ImportFolder(qs(dir_.path()));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.front().contains(QStringLiteral("CONT_261218_090000.doz")))
        << messages_.front().toStdString();
}

}  // namespace
}  // namespace kov
