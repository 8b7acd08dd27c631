// The playback buttons with their player calls and button states, and the speed and volume
// sliders.
#include <QEvent>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "ui/controls/label.h"
#include "ui/widgets/mirn_chart.h"
#include "engine/media_source.h"
#include "platform/qt/posted_message.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/ui_track_look_button.h"

namespace kov {
namespace {

using test::wait_until;

class PlaybackCommandsTest : public test::ViewTest {};

constexpr int kPlaybackButtons[] = {idc::kFirst, idc::kBackStep, idc::kBackPlay, idc::kPause, idc::kPlay, idc::kPlayStep, idc::kPrint, idc::kBackup, idc::kCapture};

TEST_F(PlaybackCommandsTest, EachCommandCallsThePlayerAndSetsTheButtons) {
    const std::string path = record(3);
    auto view = make_view();
    play(*view, path);
    struct Case {
        int command;
        PlayState state;  // the player's state right after
        bool pause_enabled;
    };
    const Case cases[] = {
        {idc::kPause, PlayState::Paused, false},  // PAUSE
        {idc::kPlay, PlayState::Forward, true},   // PLAY
        {idc::kPlayStep, PlayState::StepForward, false},  // PLAY STEP
        {idc::kBackPlay, PlayState::Backward, true},   // BACK PLAY
        {idc::kBackStep, PlayState::StepBackward, false},  // Back Step
        {idc::kFirst, PlayState::First, false},  // FIRST (pause, then the first picture)
        {idc::kLast, PlayState::Last, false},  // LAST
    };
    for (const Case& c : cases) {
        for (int id : kPlaybackButtons) view->Button(id)->setEnabled(false);
        ASSERT_TRUE(view->OnCommand(c.command));
        EXPECT_EQ(view->Player().get_state(), c.state) << c.command;
        // PLAY and PAUSE show the state: PLAY is off while it plays forward.
        for (int id : kPlaybackButtons)
            EXPECT_EQ(view->Button(id)->isEnabled(),
                      id == idc::kPause ? c.pause_enabled : id == idc::kPlay ? c.state != PlayState::Forward : true)
                << "after " << c.command << ", button " << id;
        test::settle(5);
    }
    // The position slider's scroll message (the 33 ms timer sends one) keeps PAUSE with the
    // player's state: off while paused, on while it plays.
    view->OnCommand(idc::kPause);
    view->Button(idc::kPause)->setEnabled(true);
    ASSERT_TRUE(wait_until([&] { return !view->Button(idc::kPause)->isEnabled(); }));
    view->OnCommand(idc::kBackPlay);
    view->Button(idc::kPause)->setEnabled(false);
    ASSERT_TRUE(wait_until([&] { return view->Button(idc::kPause)->isEnabled(); }));
}

// Paused, the 33 ms timer still sends the scroll message (PAUSE follows the state) but repaints
// nothing: every repaint is a flush of the whole window.
TEST_F(PlaybackCommandsTest, APausedPictureCostsNoRepaints) {
    auto view = make_view();
    play(*view, record(2));
    view->OnCommand(idc::kPause);
    test::settle();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    for (QWidget* w : {static_cast<QWidget*>(view->Slider(idc::kPositionSlider)), static_cast<QWidget*>(view->Chart()),
                       static_cast<QWidget*>(view->Label(idc::kElapsedTime)), static_cast<QWidget*>(view->Label(idc::kXValue))})
        w->installEventFilter(&counter);
    view->Button(idc::kPause)->setEnabled(true);
    for (int i = 0; i < 5; ++i) {
        view->OnTimer(kFrameTimerId);
        test::settle(2);
    }
    EXPECT_FALSE(view->Button(idc::kPause)->isEnabled()) << "the scroll message still came (paused: off)";
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(PlaybackCommandsTest, SpeedSliderSnapsToItsMarksAndSetsTheSpeedWhenReleased) {
    struct Case {
        int value, mark, code;
    };
    const Case cases[] = {{0, 0, -4},   {5, 0, -4},   {6, 10, -2},  {15, 10, -2}, {16, 20, 1},
                          {17, 20, 1},  {25, 20, 1},  {26, 30, 2},  {35, 30, 2},  {36, 40, 4},
                          {40, 40, 4}};
    auto view = make_view();
    CBitmapSlider* speed = view->Slider(idc::kSpeedSlider);
    // No record open: a release only snaps.
    speed->SetPosition(36);
    view->OnMessage(WM_SLIDER_DRAG_END, idc::kSpeedSlider, 36);
    EXPECT_EQ(speed->GetPosition(), 40);
    EXPECT_EQ(view->Player().get_speed(), 0) << "nothing to set the speed of";

    play(*view, record(2));
    for (const Case& c : cases) {
        speed->SetPosition(c.value);
        view->OnMessage(WM_SLIDER_DRAG_END, idc::kSpeedSlider, c.value);
        EXPECT_EQ(speed->GetPosition(), c.mark) << c.value;
        EXPECT_EQ(view->Player().get_speed(), c.code) << c.value;
        EXPECT_EQ(C_mirn_eye_player_exe_view::SpeedCodeOfMark(c.mark), c.code);
    }
    // The public form does the same.
    view->SetSpeedMark(12);
    EXPECT_EQ(speed->GetPosition(), 10);
    EXPECT_EQ(view->Player().get_speed(), -2);
}

TEST_F(PlaybackCommandsTest, DraggingTheSpeedSliderSnapsWithoutChangingTheSpeed) {
    auto view = make_view();
    play(*view, record(2));
    CBitmapSlider* speed = view->Slider(idc::kSpeedSlider);
    view->SetSpeedMark(40);
    ASSERT_EQ(view->Player().get_speed(), 4);
    speed->SetPosition(22);
    view->OnMessage(WM_SLIDER_DRAG, idc::kSpeedSlider, 22);
    EXPECT_EQ(speed->GetPosition(), 20);
    EXPECT_EQ(view->Player().get_speed(), 4) << "the speed changes when the drag ends";
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward) << "forward play goes on at the normal mark";
}

TEST_F(PlaybackCommandsTest, PlayAndBackPlayTakeTheSpeedSlidersSpeed) {
    auto view = make_view();
    play(*view, record(3));
    view->Slider(idc::kSpeedSlider)->SetPosition(3);
    view->OnCommand(idc::kPlay);
    EXPECT_EQ(view->Slider(idc::kSpeedSlider)->GetPosition(), 0);
    EXPECT_EQ(view->Player().get_speed(), -4) << "quarter speed";
    view->OnCommand(idc::kBackPlay);
    EXPECT_EQ(view->Player().get_state(), PlayState::Backward);
    EXPECT_EQ(view->Player().get_speed(), -4) << "backward play keeps quarter speed";
}

TEST_F(PlaybackCommandsTest, TheVolumeSliderSetsTheVolumeWhileDraggedAndPlayHandsItOver) {
    auto view = make_view();
    play(*view, record(2));
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(view->Player().source());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->volume(), -1875) << "PLAY hands over the slider's volume";
    view->Slider(idc::kVolumeSlider)->SetPosition(-3000);
    view->OnMessage(WM_SLIDER_DRAG, idc::kVolumeSlider, -3000);
    EXPECT_EQ(source->volume(), -3000);
    view->Slider(idc::kVolumeSlider)->SetPosition(0);
    view->OnMessage(WM_SLIDER_DRAG_END, idc::kVolumeSlider, 0);
    EXPECT_EQ(source->volume(), -3000) << "the end of the drag does nothing more";
}

}  // namespace
}  // namespace kov
