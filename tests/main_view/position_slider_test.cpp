// The position slider (release shows the picture there; its scroll message moves the chart
// cursor and the elapsed time label) and the wheel zoom of the main video window.
#include <QTest>
#include <QWheelEvent>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "platform/qt/posted_message.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/mirn_chart.h"

namespace kov {
namespace {

using test::wait_until;

class PositionSliderTest : public test::ViewTest {};

// The picture shown after a release, once it differs from the one shown before.
int64_t next_shown(C_mirn_eye_player_exe_view& view, int64_t before) {
    int64_t now = before;
    EXPECT_TRUE(wait_until([&] {
        now = view.Player().get_current_frame_position();
        return now != before && now > 0;
    }));
    return now;
}

// A release shows exactly the picture there and keeps the play state: paused stays paused on
// it, playing plays on from it.
TEST_F(PositionSliderTest, ReleasingShowsThatPictureAndKeepsThePlayState) {
    auto view = make_view();
    play(*view, record(4));
    const std::vector<uint32_t> positions = view->FramePositions();
    ASSERT_EQ(positions.size(), 40u);
    view->OnCommand(idc::kFirst);  // FIRST: paused at the first picture
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    view->Slider(idc::kSpeedSlider)->SetPosition(0);  // quarter speed: the pictures come slowly
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    struct Case {
        bool playing;
        int release_at;
        int shown;  // the picture index shown first
    };
    const Case cases[] = {
        {false, 25, 25}, {false, 7, 7}, {false, 40, 39},  // the maximum is the last picture
        {false, 14, 14}, {true, 12, 12},  {true, 33, 33},
    };
    int64_t before = positions[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release_at);
        if (c.playing && view->Player().get_state() != PlayState::Forward) view->OnCommand(idc::kPlay);
        slider->SetPosition(c.release_at);
        view->OnMessage(WM_SLIDER_DRAG_END, idc::kPositionSlider, c.release_at);
        before = next_shown(*view, before);
        EXPECT_EQ(before, int64_t(positions[size_t(c.shown)]));
        if (c.playing) {
            EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
        } else {
            EXPECT_EQ(view->Player().get_state(), PlayState::First) << "paused stays paused";
            const QString second = QString::asprintf("00:00:%02d", c.shown / 10);
            EXPECT_TRUE(wait_until([&] { return view->Label(idc::kElapsedTime)->text().startsWith(second); }))
                << view->Label(idc::kElapsedTime)->text().toStdString();
            test::settle(3);
            EXPECT_EQ(view->Player().get_current_frame_position(), before);
            if (c.release_at != c.shown) continue;  // the thumb stays at the maximum
            EXPECT_EQ(slider->GetPosition(), c.shown);
            // The chart cursor and the elapsed time follow the paused picture.
            const int range = slider->GetRangeMax() - slider->GetRangeMin();
            EXPECT_DOUBLE_EQ(view->Chart()->CursorPosition(),
                             view->Chart()->width() / double(range) * c.shown);
        }
    }
}

// While the user drags the thumb the 33 ms timer leaves it alone; the release seeks to where it
// was let go, not to the picture playing at that moment.
TEST_F(PositionSliderTest, TheTimerDoesNotFightADraggedThumb) {
    auto view = make_view();
    play(*view, record(4));
    const std::vector<uint32_t> positions = view->FramePositions();
    view->Slider(idc::kSpeedSlider)->SetPosition(0);
    view->OnCommand(idc::kPlay);  // quarter speed: the playing index stays near the start
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    const QPoint to(slider->Pos2Pixel(32), 5);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->Pos2Pixel(slider->GetPosition()), 5));
    QTest::mouseMove(slider, to);
    ASSERT_TRUE(slider->IsDragging());
    const int dragged = slider->GetPosition();
    ASSERT_GE(dragged, 30);
    for (int i = 0; i < 5; ++i) {
        view->OnTimer(kFrameTimerId);
        test::settle(2);
    }
    EXPECT_EQ(slider->GetPosition(), dragged);
    const int64_t before = view->Player().get_current_frame_position();
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    test::settle(2);  // the release is posted
    EXPECT_EQ(next_shown(*view, before), int64_t(positions[size_t(dragged)]));
}

TEST_F(PositionSliderTest, SeekToPictureIndexIsTheReleaseForOtherCallers) {
    auto view = make_view();
    view->SeekToPictureIndex(5);  // nothing loaded: nothing happens
    EXPECT_FALSE(view->Player().is_open());
    play(*view, record(4));
    const std::vector<uint32_t> positions = view->FramePositions();
    view->OnCommand(idc::kFirst);
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(positions[0]);
    }));
    view->Slider(idc::kSpeedSlider)->SetPosition(0);
    view->SeekToPictureIndex(12);
    EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetPosition(), 12);
    EXPECT_EQ(next_shown(*view, positions[0]), int64_t(positions[12]));
}

TEST_F(PositionSliderTest, ScrollMovesTheChartCursorAndTheElapsedLabel) {
    auto view = make_view();
    CBitmapSlider* slider = view->Slider(idc::kPositionSlider);
    slider->SetRange(0, 620);
    CLabel* elapsed = view->Label(idc::kElapsedTime);
    view->Button(idc::kPause)->setEnabled(true);
    struct Case {
        unsigned position;
        int label_x;  // where the label stands afterwards
    };
    // x' = position + 24: followed up to 556 (the label, wide enough for the record's length,
    // ends where the deck does), kept at 557 and past 581.
    const Case cases[] = {{0, 24}, {300, 324}, {532, 556}, {533, 556}, {534, 556},
                          {538, 556}, {557, 556}, {558, 556}, {100, 124}, {533, 124}, {620, 124}};
    for (const Case& c : cases) {
        view->OnMessage(WM_HSCROLL, quintptr(c.position) << 16, reinterpret_cast<qintptr>(slider));
        EXPECT_DOUBLE_EQ(view->Chart()->CursorPosition(), c.position) << c.position;
        EXPECT_EQ(view->Chart()->CursorColour(), 0x464646u);
        EXPECT_EQ(elapsed->geometry(), QRect(c.label_x, 699, 112, 10)) << c.position;
    }
    // PAUSE follows the player's state: nothing plays here.
    EXPECT_FALSE(view->Button(idc::kPause)->isEnabled());

    // Another slider's scroll message is not the position slider's.
    view->Button(idc::kPause)->setEnabled(true);
    view->OnMessage(WM_HSCROLL, quintptr(10) << 16, reinterpret_cast<qintptr>(view->Slider(idc::kSpeedSlider)));
    EXPECT_TRUE(view->Button(idc::kPause)->isEnabled());
    EXPECT_DOUBLE_EQ(view->Chart()->CursorPosition(), 620);

    // A range of 31 positions: x = 620 / 31 x p.
    slider->SetRange(0, 31);
    view->OnMessage(WM_HSCROLL, quintptr(3) << 16, reinterpret_cast<qintptr>(slider));
    EXPECT_DOUBLE_EQ(view->Chart()->CursorPosition(), 60);
    EXPECT_EQ(elapsed->x(), 84);
}

TEST_F(PositionSliderTest, WheelZoomsTheMainVideoWindowAndNeverBelowZero) {
    auto view = make_view();
    CVideoWnd* main = view->VideoWindow(0);
    auto wheel = [&](int delta, QPoint at) {
        QWheelEvent e(QPointF(at), QPointF(main->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(main, &e);
    };
    for (int i = 0; i < 3; ++i) wheel(-120, {100, 100});
    EXPECT_EQ(main->ZoomAmount(), 0) << "turns towards the user never go below 0";
    wheel(120, {100, 80});
    wheel(120, {100, 80});
    EXPECT_EQ(main->ZoomAmount(), 100);
    wheel(-120, {10, 10});
    EXPECT_EQ(main->ZoomAmount(), 50);
    // Elsewhere the wheel does nothing.
    const QPoint over_chart = view->Chart()->mapToGlobal(QPoint(10, 10));
    EXPECT_FALSE(view->OnMouseWheel(over_chart, 120));
    EXPECT_EQ(main->ZoomAmount(), 50);
    EXPECT_TRUE(view->OnMouseWheel(main->mapToGlobal(QPoint(5, 5)), -120));
    EXPECT_TRUE(view->OnMouseWheel(main->mapToGlobal(QPoint(5, 5)), -120));
    EXPECT_EQ(main->ZoomAmount(), 0);
}

}  // namespace
}  // namespace kov
