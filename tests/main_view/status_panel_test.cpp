// The status panel: the video window's reports, the 1000 ms position rules, the elapsed time.
#include "engine/client_site.h"
#include "platform/qt/posted_message.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/widgets/google_map.h"

namespace kov {
namespace {

using test::calendar_time;
using test::qs;
using test::wait_until;

// Checks the status panel at three levels. Some tests hand the view the video window's messages
// and call its timer directly, so that exact values can be chosen; others play synthesized records
// and wait for the labels to follow. The elapsed-time texts are computed by static functions and
// need no view at all. A position takes two steps, a WM_VIDEO_POSITION message and then timer
// 1027, and the labels, indicator colour and map are checked after the second.
class StatusPanelTest : public test::ViewTest {};

TEST_F(StatusPanelTest, SpeedAndStatusLabels) {
    auto view = make_view();
    struct Case {
        qintptr knots;
        const char* kmh;
        const char* mph;
    };
    // A knot is 1.852 km/h and a mile 1.609344 km: 10 knots give 18.52 km/h, shown as 18.5, and
    // 11.51 mph, shown as 11.5. A negative speed is shown as 0.0, not as a negative figure.
    for (const Case& c : {Case{10, "18.5", "11.5"}, Case{-3, "0.0", "0.0"}, Case{0, "0.0", "0.0"},
                          Case{100, "185.2", "115.1"}}) {
        view->OnMessage(WM_VIDEO_SPEED, 1, c.knots);
        EXPECT_EQ(view->Label(809)->text(), c.kmh) << c.knots;
        EXPECT_EQ(view->Label(811)->text(), c.mph) << c.knots;
    }
    struct Status {
        qintptr value;
        const char* text;
    };
    // The value is shown as it comes, except that a negative one becomes 0.
    for (const Status& s : {Status{255, "255"}, Status{-1, "0"}, Status{7, "7"}}) {
        view->OnMessage(WM_VIDEO_STATUS, 0, s.value);
        EXPECT_EQ(view->Label(813)->text(), s.text) << s.value;
    }
}

TEST_F(StatusPanelTest, PositionRulesOfTheSecondTimer) {
    auto view = make_view();
    CLabel* lat = view->Label(1131);
    CLabel* lon = view->Label(1132);
    CLabel* indicator = view->Label(1140);
    // Degrees travel as whole ten-thousandths: 37.5 becomes 375000. The first parameter is
    // unsigned, so a latitude goes through the signed type first; converting a negative double
    // straight to an unsigned type is undefined in C++. Calling the timer by hand spares the test
    // a second's wait for each position.
    auto position = [&](double latitude, double longitude) {
        view->OnMessage(WM_VIDEO_POSITION, quintptr(qintptr(latitude * 10000)),
                        qintptr(longitude * 10000));
        view->OnTimer(1027);
    };
    // The starting colour is remembered, not assumed, since the rule tested is that a zero
    // coordinate changes nothing.
    const QColor before = indicator->TextColor();
    // A zero in either leaves everything as it is.
    position(0, 127.0);
    position(37.5, 0);
    EXPECT_TRUE(lat->text().isEmpty());
    EXPECT_TRUE(lon->text().isEmpty());
    EXPECT_EQ(indicator->TextColor(), before);

    // While nothing is loaded for playback (state 0) the map is never shown.
    position(37.5, 127.0);
    EXPECT_EQ(lat->text(), "Latitude : 37.5000");
    EXPECT_EQ(lon->text(), "Longitude : 127.0000");
    EXPECT_EQ(indicator->TextColor(), QColor(255, 0, 0));
    EXPECT_FALSE(view->MapPage()->isVisible());

    // No fix: the labels say so and the indicator turns white; the map is neither moved nor shown.
    position(-9, -9);
    EXPECT_EQ(lat->text(), "Latitude : -9.0000");
    EXPECT_EQ(lon->text(), "Longitude : -9.0000");
    EXPECT_EQ(indicator->TextColor(), QColor(255, 255, 255));
    EXPECT_FALSE(view->MapPage()->isVisible());
}

TEST_F(StatusPanelTest, TheMapIsShownForALoadedRecordButNotForTheNoFixMarker) {
    auto view = make_view();
    // A record without GPS does not bring up the map by itself, so a map seen later comes from the
    // messages sent below.
    play(*view, record(2, 0, false));
    // Paused, so that no new picture's report replaces the positions sent by hand before the timer
    // reads them.
    view->OnCommand(815);
    test::settle();  // the reports of the last pictures are in
    ASSERT_FALSE(view->MapPage()->isVisible());
    // -90000 is the no-fix marker, -9 degrees in ten-thousandths. It comes first here, before any
    // real position, to show that it cannot open the map.
    view->OnMessage(WM_VIDEO_POSITION, quintptr(qintptr(-90000)), -90000);
    view->OnTimer(1027);
    EXPECT_FALSE(view->MapPage()->isVisible()) << "no map for the no-fix marker";
    EXPECT_FALSE(view->IsMapShown());
    view->OnMessage(WM_VIDEO_POSITION, quintptr(qintptr(375000)), 1270000);
    view->OnTimer(1027);
    EXPECT_TRUE(view->MapPage()->isVisible());
    EXPECT_TRUE(view->IsMapShown());
    // Exact comparison works because 37.5 and 127.0 have exact binary forms and come from 375000 /
    // 10000 and 1270000 / 10000.
    EXPECT_EQ(view->LastShownLatitude(), 37.5);
    EXPECT_EQ(view->LastShownLongitude(), 127.0);
    // Losing the fix keeps the map at the last fixed position.
    view->OnMessage(WM_VIDEO_POSITION, quintptr(qintptr(-90000)), -90000);
    view->OnTimer(1027);
    EXPECT_TRUE(view->MapPage()->isVisible());
    EXPECT_EQ(view->LastShownLatitude(), 37.5);
    EXPECT_EQ(view->LastShownLongitude(), 127.0);
    EXPECT_EQ(view->Label(1131)->text(), "Latitude : -9.0000");
    EXPECT_EQ(view->Label(1140)->TextColor(), QColor(255, 255, 255));
}

TEST_F(StatusPanelTest, ElapsedTimeCountsAcrossMidnightAndShowsHoursWithinTheDay) {
    struct Case {
        CalendarTime start, current;
        const char* text;
    };
    // The difference is taken across day, month and year ends, then the hours wrap at 24. From
    // 23:00 on 28 February 2028 to midnight on 1 March is 25 hours, because of the leap day, and
    // shows 01:00:00. A current time before the start gives zero, and an unset one gives no text.
    const Case cases[] = {
        {calendar_time(2026, 12, 18, 8, 30, 0), calendar_time(2026, 12, 18, 8, 30, 0), "00:00:00"},
        {calendar_time(2026, 12, 18, 8, 30, 0), calendar_time(2026, 12, 18, 9, 41, 5), "01:11:05"},
        {calendar_time(2026, 12, 18, 23, 59, 50), calendar_time(2026, 12, 19, 0, 0, 10), "00:00:20"},
        {calendar_time(2026, 12, 31, 23, 0, 0), calendar_time(2027, 1, 1, 1, 30, 5), "02:30:05"},
        {calendar_time(2028, 2, 28, 23, 0, 0), calendar_time(2028, 3, 1, 0, 0, 0), "01:00:00"},
        {calendar_time(2026, 12, 18, 8, 0, 0), calendar_time(2026, 12, 19, 9, 0, 0), "01:00:00"},
        {calendar_time(2026, 12, 18, 8, 0, 5), calendar_time(2026, 12, 18, 8, 0, 0), "00:00:00"},
        {calendar_time(2026, 12, 18, 8, 0, 0), CalendarTime{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C_mirn_eye_player_exe_view::ElapsedText(c.start, c.current), c.text) << c.text;
}

// The label shows the record's length beside the elapsed time; a minute's record ends on 00:01:00.
TEST_F(StatusPanelTest, ElapsedTimeShowsTheRecordsLengthBesideIt) {
    struct Case {
        CalendarTime start, current, end;
        const char* text;
    };
    const CalendarTime start = calendar_time(2026, 12, 18, 8, 30, 0);
    // The length is end minus start plus one second, as the end is the last second that has
    // pictures: 8:30:00 to 8:30:59 is 59 + 1 = 00:01:00, and a record within a single second lasts
    // 00:00:01. With no end the length is left out; with no current time the whole text is empty.
    const Case cases[] = {
        {start, calendar_time(2026, 12, 18, 8, 30, 29), calendar_time(2026, 12, 18, 8, 30, 59),
         "00:00:29 / 00:01:00"},
        {start, start, start, "00:00:00 / 00:00:01"},
        {calendar_time(2026, 12, 18, 23, 59, 58), calendar_time(2026, 12, 19, 0, 0, 1),
         calendar_time(2026, 12, 19, 0, 0, 1), "00:00:03 / 00:00:04"},
        {start, calendar_time(2026, 12, 18, 8, 30, 5), CalendarTime{}, "00:00:05"},
        {start, CalendarTime{}, calendar_time(2026, 12, 18, 8, 30, 59), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C_mirn_eye_player_exe_view::ElapsedAndTotalText(c.start, c.current, c.end),
                  c.text)
            << c.text;
    }
}

TEST_F(StatusPanelTest, ARecordPlayedPastMidnightShowsItsElapsedTimeAndGValues) {
    SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    o.start = calendar_time(2026, 12, 18, 23, 59, 58);
    const std::string path = test::make_record(dir_, o);
    auto view = make_view();
    play(*view, path);
    ASSERT_TRUE(wait_until([&] { return view->Label(853)->text() == "00:00:03 / 00:00:04"; }))
        << view->Label(853)->text().toStdString();
    EXPECT_EQ(view->CurrentTime().day, 19);
    EXPECT_EQ(view->StartTime(), calendar_time(2026, 12, 18, 23, 59, 58));
    EXPECT_EQ(view->EndTime(), calendar_time(2026, 12, 19, 0, 0, 1));
    // The G labels show the value of the picture at the slider's index.
    const int index = 39;
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(view->FramePositions()[index]);
    }));
    // The labels follow on the window's timer: waited for, as a loaded machine may be late.
    auto shown = [&](int label, int axis) {
        return view->Label(label)->text() == QString::asprintf("%1.1f", view->GSensorValues(axis)[index]);
    };
    EXPECT_TRUE(wait_until([&] { return shown(850, 0) && shown(851, 1) && shown(852, 2); }));
    EXPECT_EQ(view->Label(850)->text(), QString::asprintf("%1.1f", view->GSensorValues(0)[index]));
    EXPECT_EQ(view->Label(851)->text(), QString::asprintf("%1.1f", view->GSensorValues(1)[index]));
    EXPECT_EQ(view->Label(852)->text(), QString::asprintf("%1.1f", view->GSensorValues(2)[index]));
}

// Backward play that reaches the first picture goes on backward into the previous record of the
// play list; the first record of the list stays at its first picture.
TEST_F(StatusPanelTest, BackwardPlayGoesOnIntoThePreviousRecordOfThePlayList) {
    const std::string a = record(2, 0), b = record(2, 1);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    list->setRowChecked(0, true);
    list->setRowChecked(1, true);
    const QString first = list->rowPath(0), second = list->rowPath(1);
    // Fourfold speed to reach the second record quickly. It is lowered again before BACK PLAY, so
    // the later speed check tells the slider's present value, 1, from the 4 that ADD started with.
    view->Slider(798)->SetPosition(40);
    view->OnCommand(824);
    // Backward play has to start in the second record; from the first there would be no earlier
    // record to go on into.
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == second; }));
    view->Slider(798)->SetPosition(20);
    view->OnCommand(814);  // BACK PLAY
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == first; }))
        << "backward play stayed in the second record";
    // State 4 is backward play, where forward play reports 3: the step must keep the direction and
    // not start the earlier record forward.
    EXPECT_EQ(view->Player().get_state(), 4);
    EXPECT_EQ(view->Player().get_speed(), 1) << "at the same speed";
    // Backward through the first record's pictures, to its first second.
    CVideoWnd* main = view->VideoWindow(0);
    // Counted after the step, so the wait needs a newly drawn picture and is not met by those
    // already drawn from the second record.
    const uint64_t frames = main->FramesRendered();
    ASSERT_TRUE(wait_until([&] { return main->FramesRendered() > frames; }));
    ASSERT_EQ(first, qs(a)) << "rows are listed oldest first";
    ASSERT_TRUE(wait_until([&] { return view->CurrentTime().minute == 30; }))
        << "the pictures are the first record's";
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_info_position() == view->Player().get_first_info_position();
    }));
    // Leaves time for a wrong step, such as wrapping round to the end of the play list, before the
    // record is checked again.
    test::settle();
    EXPECT_EQ(view->CurrentRecord(), first) << "no record before the first: it stays";
}

}  // namespace
}  // namespace kov
