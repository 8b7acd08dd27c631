// The library's events in the window: the EVENTS view in place of the file list, newest first
// with vehicle, kind, peak and status; keys set the status; another desk's change shows at the
// next look; Enter plays the record from 5 s before the event.
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <set>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QTreeWidget>

#include "app/main_view/event_pictures.h"
#include "app/main_view/main_view_events.h"
#include "app/main_view/main_view_trips.h"
#include "library/sql_connection.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"
#include "app/main_view/main_view_layout.h"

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

TEST_F(EventsViewTest, AnotherDesksChangeArrivesAsTheServersNotice) {
    const char* base = std::getenv("KOV_TEST_PG_URI");
    if (!base || !*base) GTEST_SKIP() << "KOV_TEST_PG_URI is not set: no PostgreSQL server";
    // A schema of its own on the server, the card imported into it.
    const std::string schema = "t_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    library::SqlConnection admin;
    QString error;
    ASSERT_TRUE(admin.Open(QString::fromUtf8(base), &error)) << error.toStdString();
    ASSERT_TRUE(admin.Exec(QString::fromStdString("CREATE SCHEMA " + schema), &error)) << error.toStdString();
    location_ = std::string(base) + (std::string(base).find('?') == std::string::npos ? "?" : "&") +
                "options=-csearch_path%3D" + schema;
    ASSERT_EQ(kovtool({"import", "--source", "card:KOV_W", card_.path()}).exit_code, 0);
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    e->ToggleButton()->click();
    ASSERT_TRUE(e->EventsShown());
    ASSERT_TRUE(e->Notified());
    // Without the look: what arrives now came as the server's notice.
    auto* look = e->findChild<QTimer*>(QStringLiteral("eventsLook"));
    ASSERT_TRUE(look);
    look->stop();
    const size_t shown = e->ShownEvents().size();
    ASSERT_GE(shown, 1u);
    const int64_t id = e->ShownEvents()[0].id;
    ASSERT_EQ(kovtool({"review", std::to_string(id), "--status", "coached"}).exit_code, 0);
    ASSERT_TRUE(wait_until([&] { return e->ShownEvents().size() == shown - 1; })) << "the queue kept the coached event";
    for (const auto& ev : e->ShownEvents()) EXPECT_NE(ev.id, id);
    // The desk's own change is shown where it is made, and is no notice to it.
    e->EventList()->setCurrentItem(e->EventList()->topLevelItem(0));
    ASSERT_TRUE(e->SetStatus(0, "reviewed"));
    EXPECT_EQ(e->EventList()->topLevelItem(0)->text(4), QStringLiteral("reviewed"));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
}

TEST_F(EventsViewTest, TheDaysChosenShowTheirEventsOnly) {
    // A second vehicle's card on the 19th.
    test::TempDir later;
    SynthOptions o;
    o.seconds = 20;
    o.fps = 5;
    o.audio = false;
    o.start = test::calendar_time(2026, 12, 19, 23, 59, 50);  // its braking after midnight
    make_record(later, o);
    ASSERT_EQ(kovtool({"import", "--source", "card:KOV_X", later.path()}).exit_code, 0);
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    e->ToggleButton()->click();
    e->SetStatusFilter("");
    EXPECT_TRUE(e->From()->isVisible());
    const size_t all = e->ShownEvents().size();
    auto days_of_shown = [&] {
        std::set<std::string> days;
        for (const auto& ev : e->ShownEvents()) days.insert(library::LocalText(ev.hit.event.time).substr(0, 10));
        return days;
    };
    ASSERT_EQ(days_of_shown(), (std::set<std::string>{"2026-12-18", "2026-12-19", "2026-12-20"}));
    struct Case {
        QDate from, to;  // invalid: any
        std::set<std::string> days;
    };
    const Case cases[] = {
        {QDate(2026, 12, 19), {}, {"2026-12-19", "2026-12-20"}},
        {QDate(2026, 12, 19), QDate(2026, 12, 19), {"2026-12-19"}},  // to the day's last moment
        {{}, QDate(2026, 12, 18), {"2026-12-18"}},
        {QDate(2026, 12, 21), {}, {}},
    };
    for (const Case& c : cases) {
        e->From()->setDate(c.from.isValid() ? c.from : e->From()->minimumDate());
        e->To()->setDate(c.to.isValid() ? c.to : e->To()->minimumDate());
        EXPECT_EQ(days_of_shown(), c.days) << c.from.toString().toStdString() << " " << c.to.toString().toStdString();
        EXPECT_EQ(size_t(e->EventList()->topLevelItemCount()), e->ShownEvents().size());
    }
    e->From()->setDate(e->From()->minimumDate());
    e->To()->setDate(e->To()->minimumDate());
    EXPECT_EQ(e->ShownEvents().size(), all);
    EXPECT_EQ(e->From()->text(), QStringLiteral("any"));
}

TEST_F(EventsViewTest, TheRowsOnScreenGetTheirKeyPictures) {
    // A record with a hard braking every two seconds: more events than the list shows at once.
    test::TempDir many;
    SynthOptions o;
    o.seconds = 60;
    o.fps = 5;
    o.audio = false;
    o.calm = true;
    o.start = test::calendar_time(2026, 12, 17, 8, 0, 0);
    for (int64_t p = 15; p < 300; p += 10) o.g_pulses.push_back({p, 1, -0.8, 2});
    const std::string path = make_record(many, o);
    ASSERT_EQ(kovtool({"import", "--source", "card:KOV_M", many.path()}).exit_code, 0);
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    e->ToggleButton()->click();
    QTreeWidget* list = e->EventList();
    const int rows = list->topLevelItemCount();
    ASSERT_GT(rows, 20);
    auto made = [&](int row) {
        const auto& ev = e->ShownEvents()[size_t(row)];
        return e->Pictures()->Find(QString::fromStdString(ev.hit.path), ev.hit.event.picture_index) != nullptr;
    };
    ASSERT_TRUE(wait_until([&] { return made(0); }));
    const QImage* first = e->Pictures()->Find(QString::fromStdString(e->ShownEvents()[0].hit.path),
                                              e->ShownEvents()[0].hit.event.picture_index);
    EXPECT_EQ(first->width(), CEventPictures::kWidth);
    EXPECT_EQ(first->height(), CEventPictures::kWidth * 480 / 640);
    // Not one colour: a picture, not a blank.
    EXPECT_NE(first->pixel(5, 5), first->pixel(first->width() / 2, first->height() / 2));
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    // Only the rows on screen: the last rows wait until they are scrolled to.
    const int last = rows - 1;
    test::settle(20);
    EXPECT_FALSE(made(last)) << "a row off screen was decoded";
    list->scrollToItem(list->topLevelItem(last));
    EXPECT_TRUE(wait_until([&] { return made(last); }));
}

TEST_F(EventsViewTest, TheViewSpeaksTheTextTablesLanguage) {
    const std::string file = std::string(KOV_BIN_DIR) + "/kov_lang.ini";
    if (!test::file_exists(file)) GTEST_SKIP() << "no kov_lang.ini in " << KOV_BIN_DIR;
    SetLangFile(qs(file));
    SetLangName(QStringLiteral("Korean"));
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    e->ToggleButton()->click();
    SetLangName(QStringLiteral("English"));
    const QString status = QString::fromUtf8("\xec\x83\x81\xed\x83\x9c");  // 상태
    EXPECT_EQ(e->EventList()->headerItem()->text(4), status);
    EXPECT_EQ(e->EventList()->topLevelItem(0)->text(4), QString::fromUtf8("\xec\x8b\xa0\xea\xb7\x9c"));  // 신규
    EXPECT_EQ(e->VehicleFilter()->itemText(0), QString::fromUtf8("\xeb\xaa\xa8\xeb\x93\xa0 \xec\xb0\xa8\xeb\x9f\x89"));
    EXPECT_EQ(e->StatusFilter()->currentData().toString(), QStringLiteral("new"));  // the library's name kept
    EXPECT_EQ(e->From()->text(), QString::fromUtf8("\xec\xa0\x84\xec\xb2\xb4"));  // 전체
}

TEST_F(EventsViewTest, TheListsHeaderNamesTheEventsWhileTheyShow) {
    auto view = make_view();
    CMainViewEvents* e = events_of(*view);
    CLabel* header = view->Label(idc::kFileListTitle);
    EXPECT_EQ(header->text(), GetLangText(lang::FILE_LIST));
    e->ToggleButton()->click();
    EXPECT_EQ(header->text(), GetLangText(lang::TRIP_EVENTS));
    e->ToggleButton()->click();
    EXPECT_EQ(header->text(), GetLangText(lang::FILE_LIST));
}

TEST_F(EventsViewTest, TheKindsFitTheirColumnInEveryLanguage) {
    const std::string file = std::string(KOV_BIN_DIR) + "/kov_lang.ini";
    if (!test::file_exists(file)) GTEST_SKIP() << "no kov_lang.ini in " << KOV_BIN_DIR;
    SetLangFile(qs(file));
    for (const char* language : {"English", "Korean"}) {
        SCOPED_TRACE(language);
        SetLangName(QString::fromLatin1(language));
        auto view = make_view();
        CMainViewEvents* e = events_of(*view);
        e->ToggleButton()->click();
        QTreeWidget* list = e->EventList();
        int used = 0;
        for (int c = 0; c < list->columnCount(); ++c) used += list->columnWidth(c);
        EXPECT_LE(used, list->viewport()->width());
        // A cell's text stands inside the style's focus margin and one pixel on each side, and
        // one spare pixel each side where the platform's fonts round wider.
        const QFontMetrics fm(list->font());
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 2);
        for (int k = 1; k < e->KindFilter()->count(); ++k)  // past "all kinds"
            EXPECT_LE(fm.horizontalAdvance(e->KindFilter()->itemText(k)) + margins, list->columnWidth(2))
                << e->KindFilter()->itemText(k).toStdString();
    }
    SetLangName(QStringLiteral("English"));
}

}  // namespace
}  // namespace kov
