// An event of the EVENTS view plays inside its trip from exactly the picture 5 s before it: in
// its own record, in the record before when the event is in a record's first 5 s and the trip
// holds that moment, else at the record's first picture.
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <mutex>

#include "app/main_view/main_view_events.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

library::TripPiece Piece(int64_t id, library::LocalMs start, library::LocalMs end, int64_t pictures) {
    library::TripPiece p;
    p.id = id;
    p.start = start;
    p.end = end;
    p.pictures = pictures;
    return p;
}

TEST(EventStart, FiveSecondsBeforeInTheRecordOrTheOneBefore) {
    constexpr int64_t s = 1797580800000;  // 08:00:00
    // Two 20 s records of 100 pictures back to back, a third after a gap of 30 s.
    const std::vector<library::TripPiece> trip = {Piece(1, s, s + 20000, 100), Piece(2, s + 20000, s + 40000, 100),
                                                  Piece(3, s + 70000, s + 90000, 100)};
    struct Case {
        size_t own;
        int64_t picture;  // of the event in its record (5 a second)
        size_t record;    // where it plays from
        int64_t from;
    };
    const Case cases[] = {
        {0, 60, 0, 35},  // within its record
        {0, 25, 0, 0},   // exactly 5 s in
        {0, 8, 0, 0},    // the trip's first record: its first picture
        {1, 8, 0, 83},   // 1.6 s into the second: 3.4 s before the first's end
        {1, 0, 0, 75},
        {1, 24, 0, 99},  // the first's last picture
        {2, 8, 2, 0},    // after a gap: the moment was not recorded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << ":" << c.picture);
        library::FleetEvent e;
        e.record_id = trip[c.own].id;
        e.record_pictures = 100;
        e.record_seconds = 20;
        e.hit.event.picture_index = c.picture;
        e.hit.event.time = trip[c.own].start + c.picture * 200;
        const auto start = CMainViewEvents::StartBefore(e, trip, c.own, CMainViewEvents::kLeadMs);
        EXPECT_EQ(start.record, c.record);
        EXPECT_EQ(start.picture, c.from);
    }
}

class EventPlayTest : public test::ViewTest {
protected:
    test::RunResult kovtool(std::vector<std::string> args) {
        std::vector<std::string> argv = {test::kovtool_path(), "library", "--library", location_};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_program(argv);
    }
    // A 20 s record at 5 pictures a second from 08:00:SECOND, with a hard braking at each picture.
    std::string record_at(test::TempDir& folder, int hour, int second, std::vector<int64_t> brakings) {
        SynthOptions o;
        o.seconds = 20;
        o.fps = 5;
        o.audio = false;
        o.calm = true;
        o.start = test::calendar_time(2026, 12, 18, hour, 0, second);
        for (int64_t p : brakings) o.g_pulses.push_back({p, 1, -0.8, 2});
        return make_record(folder, o);
    }
    test::TempDir library_, card_, other_;
    std::string location_ = library_.file("library.sqlite");
};

TEST_F(EventPlayTest, TheTripPlaysFromThePictureFiveSecondsBefore) {
    const std::string a = record_at(card_, 8, 0, {60});
    const std::string b = record_at(card_, 8, 20, {8, 60});
    const std::string c = record_at(other_, 9, 0, {8});  // a trip of its own
    ASSERT_EQ(kovtool({"import", "--source", "card:KOV_P", card_.path()}).exit_code, 0);
    ASSERT_EQ(kovtool({"import", "--source", "card:KOV_Q", other_.path()}).exit_code, 0);

    auto view = make_view();
    auto* events = view->findChild<CMainViewEvents*>(QStringLiteral("mainViewEvents"));
    ASSERT_TRUE(events);
    events->SetLocation(qs(location_));
    QStringList messages;
    events->SetMessage([&](QWidget*, const QString& text) { messages << text; });
    events->ToggleButton()->click();
    ASSERT_EQ(events->ShownEvents().size(), 4u) << messages.join(u'\n').toStdString();

    // Every picture shown in the main window, by its place in its file.
    std::mutex lock;
    std::vector<int64_t> shown;
    view->SetPictureObserver([&](const FrameInfo& f) {
        std::lock_guard<std::mutex> g(lock);
        shown.push_back(f.chunk_position);
    });
    struct Case {
        std::string event_record;
        int64_t event_picture;
        std::string plays;  // the record it starts in
        int64_t from;
        int list;  // records in the play list
    };
    const Case cases[] = {
        {c, 8, c, 0, 1}, {b, 60, b, 35, 2}, {b, 8, a, 83, 2}, {a, 60, a, 35, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.event_record + ":" + std::to_string(k.event_picture));
        int row = -1;
        for (size_t i = 0; i < events->ShownEvents().size(); ++i)
            if (events->ShownEvents()[i].hit.path == k.event_record &&
                events->ShownEvents()[i].hit.event.picture_index == k.event_picture)
                row = int(i);
        ASSERT_GE(row, 0) << "no such event";
        {
            std::lock_guard<std::mutex> g(lock);
            shown.clear();
        }
        events->EventList()->setCurrentItem(events->EventList()->topLevelItem(row));
        QTest::keyClick(events->EventList(), Qt::Key_Return);
        ASSERT_EQ(view->CurrentRecord(), qs(k.plays));
        EXPECT_EQ(view->PlayList().size(), k.list);
        const std::vector<uint32_t> positions = view->FramePositions();
        ASSERT_GT(positions.size(), size_t(k.from + 2));
        // The seek's picture is shown (its last showing: a start at 0 may show 0 before the
        // seek), then the play goes on from it: it was reached by the seek itself, not played
        // into from a key picture before it.
        const auto position = [&](int64_t picture) { return int64_t(positions[size_t(picture)]); };
        auto landing = [&] {
            const auto it = std::find(shown.rbegin(), shown.rend(), position(k.from));
            return it == shown.rend() ? -1 : int64_t(shown.rend() - it) - 1;
        };
        ASSERT_TRUE(wait_until([&] {
            std::lock_guard<std::mutex> g(lock);
            const int64_t j = landing();
            return j >= 0 && std::find(shown.begin() + j, shown.end(), position(k.from + 2)) != shown.end();
        })) << "the picture 5 s before was not shown";
        std::lock_guard<std::mutex> g(lock);
        const int64_t j = landing();
        if (k.from > 0 && j > 0) EXPECT_NE(shown[size_t(j - 1)], position(k.from - 1));
        EXPECT_EQ(shown[size_t(j + 1)], position(k.from + 1));
    }
    view->SetPictureObserver(nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace kov
