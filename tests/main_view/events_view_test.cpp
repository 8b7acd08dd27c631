// The library's events in the window: the EVENTS view in place of the file list, newest first
// with vehicle, kind, peak and status; keys set the status; another desk's change shows at the
// next look; Enter plays the record from 5 s before the event.
#include <QComboBox>

#include <algorithm>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/main_view/main_view_events.h"
#include "app/main_view/main_view_trips.h"
#include "tests/main_view/view_fixture.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class EventsViewTest : public test::ViewTest {
protected:
    void SetUp() override {
        test::ViewTest::SetUp();
        location_ = library_.file("library.sqlite");
        SynthOptions o;  // 20 s at 5 pictures a second: a few driving events
        o.seconds = 20;
        o.fps = 5;
        o.audio = false;
        o.start = test::calendar_time(2026, 12, 18, 8, 0, 0);
        card_path_ = make_record(card_, o);
        const test::RunResult r = test::run_program({test::kovtool_path(), "library", "--library", location_, "import",
                                                     "--source", "card:KOV_W", card_.path()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_EQ(kovtool({"vehicle", "--card", "KOV_W", "--name", "Van 9"}).exit_code, 0);
    }
    test::RunResult kovtool(std::vector<std::string> args) {
        std::vector<std::string> argv = {test::kovtool_path(), "library", "--library", location_};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_program(argv);
    }
    CMainViewEvents* events_of(C_mirn_eye_player_exe_view& view) {
        auto* e = view.findChild<CMainViewEvents*>(QStringLiteral("mainViewEvents"));
        EXPECT_TRUE(e);
        e->SetLocation(qs(location_));
        e->SetMessage([this](QWidget*, const QString& text) { messages_ << text; });
        return e;
    }
    test::TempDir library_, card_;
    std::string location_, card_path_;
    QStringList messages_;
};

TEST_F(EventsViewTest, TheQueueShowsSetsStatusesSeesOtherDesksAndPlays) {
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    e->ToggleButton()->click();
    ASSERT_TRUE(e->EventsShown()) << messages_.join(u'\n').toStdString();
    EXPECT_FALSE(view->FileList()->isVisible());
    QTreeWidget* list = e->EventList();
    const int shown = list->topLevelItemCount();
    ASSERT_GE(shown, 2);
    // Newest first, each with its vehicle and the status new (the filter starts at the queue).
    for (int i = 0; i + 1 < shown; ++i)
        EXPECT_GE(e->ShownEvents()[size_t(i)].hit.event.time, e->ShownEvents()[size_t(i + 1)].hit.event.time);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Van 9"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("new"));

    // D dismisses the current event: in the list and in the library's history.
    const int64_t first = e->ShownEvents()[0].id;
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_D);
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("dismissed"));
    const auto history = kovtool({"history", std::to_string(first)});
    EXPECT_NE(history.out.find("\"dismissed\""), std::string::npos) << history.out;

    // T keeps a note with the status it has.
    e->SetNoteAsker([](QWidget*, QString* note) {
        *note = QStringLiteral("a cat on the road");
        return true;
    });
    QTest::keyClick(list, Qt::Key_T);
    const auto noted = kovtool({"history", std::to_string(first)});
    EXPECT_NE(noted.out.find("\"note\": \"a cat on the road\""), std::string::npos) << noted.out;
    EXPECT_EQ(std::count(noted.out.begin(), noted.out.end(), '\n'), 2);

    // Another desk coaches the second one; the next look drops both from the queue.
    const int64_t second = e->ShownEvents()[1].id;
    ASSERT_EQ(kovtool({"review", std::to_string(second), "--status", "coached"}).exit_code, 0);
    e->LookForChanges();
    EXPECT_EQ(list->topLevelItemCount(), shown - 2);
    e->SetStatusFilter("coached");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(e->ShownEvents()[0].id, second);
    EXPECT_EQ(e->StatusFilter()->currentText(), QStringLiteral("coached"));

    // By vehicle and kind: none of another vehicle; every shown one of the kind chosen.
    e->SetStatusFilter("");
    ASSERT_EQ(e->VehicleFilter()->count(), 2);  // all, Van 9
    e->VehicleFilter()->setCurrentIndex(1);
    EXPECT_EQ(list->topLevelItemCount(), shown);
    const std::string kind = e->ShownEvents()[0].hit.event.kind;
    e->SetKindFilter(kind);
    ASSERT_GE(list->topLevelItemCount(), 1);
    for (const auto& ev : e->ShownEvents()) EXPECT_EQ(ev.hit.event.kind, kind);
    EXPECT_EQ(e->KindFilter()->currentData().toString().toStdString(), kind);
    e->SetKindFilter("");
    e->SetStatusFilter("coached");
    ASSERT_EQ(list->topLevelItemCount(), 1);

    // Enter plays its record from 5 s before the event.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view->CurrentRecord(), qs(card_path_));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();

    // The trips take the place; the events step aside.
    view->Trips()->SetLocation(qs(location_));
    view->Trips()->ToggleButton()->click();
    EXPECT_FALSE(e->EventsShown());
    EXPECT_TRUE(view->Trips()->TripsShown());
}

}  // namespace
}  // namespace kov
