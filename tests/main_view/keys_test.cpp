// The window's keys (through QTest, as a user presses them), the tooltips naming them and the
// full-screen video.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <optional>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/main_view_trips.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

// Presses keys as a user would and checks what came of them: the command ids the view announced
// through commandStarted, the player's state number, slider positions and window geometry. The
// tests share the folder and view helpers of ViewTest, and a timer that keeps modal dialogs from
// blocking a key press.
class KeysTest : public test::ViewTest {
protected:
    // The commands that keys started since the last call.
    QList<int> commands(QSignalSpy& spy) {
        // The signal's first argument is the command id. Clearing the spy makes each call report
        // only what came after the previous one, so a loop can check one key at a time.
        QList<int> ids;
        for (const QList<QVariant>& args : spy) ids << args.at(0).toInt();
        spy.clear();
        return ids;
    }
    // Closes any modal window a command opens (the output dialogs), so a key cannot hang.
    QTimer closer_;
    // A modal dialog runs its own event loop inside the key press that opened it, so code after
    // the key click cannot close it. The timer still fires in that nested loop and closes the
    // dialog from there, which lets the click return.
    void SetUp() override {
        ViewTest::SetUp();
        QObject::connect(&closer_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        // The timer repeats, so a second dialog opened later, or one opened by closing the first,
        // is closed as well.
        closer_.start(20);
    }
};

TEST_F(KeysTest, KeysOfDisabledButtonsDoNothing) {
    record(3);
    auto view = make_view();
    QSignalSpy started(view.get(), &C_mirn_eye_player_exe_view::commandStarted);
    // Nothing loaded: the playback buttons are off.
    for (int key : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(view.get(), Qt::Key(key));
    for (int id : {idc::kCapture, idc::kPrint, idc::kBackup, idc::kOpen}) view->Button(id)->setEnabled(false);
    for (int key : {Qt::Key_S, Qt::Key_P, Qt::Key_B, Qt::Key_O})
        QTest::keyClick(view.get(), Qt::Key(key), Qt::ControlModifier);
    EXPECT_TRUE(commands(started).isEmpty()) << commands(started).size();
    EXPECT_EQ(view->Player().get_state(), PlayState::Idle);
}

TEST_F(KeysTest, EachKeyReachesItsCommand) {
    const std::string path = record(3);
    auto view = make_view();
    bool chooser_asked = false;
    view->SetFolderChooser([&](QWidget*, const QString&) {
        chooser_asked = true;
        return QString();  // cancelled
    });
    play(*view, path);
    ASSERT_EQ(view->Player().get_state(), PlayState::Forward);
    QSignalSpy started(view.get(), &C_mirn_eye_player_exe_view::commandStarted);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> commands;  // what the key starts
        std::optional<PlayState> state;  // the player's state after; none: not looked at
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, {idc::kPause}, PlayState::Paused},   // playing: PAUSE
        {Qt::Key_Space, Qt::NoModifier, {idc::kPlay}, PlayState::Forward},   // paused: PLAY
        {Qt::Key_Right, Qt::NoModifier, {}, PlayState::Forward},      // no step while playing
        {Qt::Key_Space, Qt::NoModifier, {idc::kPause}, PlayState::Paused},
        {Qt::Key_Right, Qt::NoModifier, {idc::kPlayStep}, PlayState::StepForward},   // PLAY STEP
        {Qt::Key_Left, Qt::NoModifier, {idc::kBackStep}, PlayState::StepBackward},    // Back Step
        {Qt::Key_End, Qt::NoModifier, {idc::kLast}, PlayState::Last},     // LAST
        {Qt::Key_Home, Qt::NoModifier, {idc::kFirst}, PlayState::First},    // FIRST
        {Qt::Key_O, Qt::ControlModifier, {idc::kOpen}, std::nullopt},
        {Qt::Key_S, Qt::ControlModifier, {idc::kCapture}, std::nullopt},
        {Qt::Key_P, Qt::ControlModifier, {idc::kPrint}, std::nullopt},
        {Qt::Key_B, Qt::ControlModifier, {idc::kBackup}, std::nullopt},
        {Qt::Key_Q, Qt::NoModifier, {}, std::nullopt},         // not a key of the window
        {Qt::Key_Space, Qt::ControlModifier, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        QTest::keyClick(view.get(), c.key, c.modifiers);
        EXPECT_EQ(commands(started), c.commands)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
        if (c.state) {
            EXPECT_EQ(view->Player().get_state(), *c.state)
                << QKeySequence(c.key | c.modifiers).toString().toStdString();
        }
        test::settle(3);
    }
    EXPECT_TRUE(chooser_asked);
}

TEST_F(KeysTest, SpeedVolumeAndTenSecondKeysMoveTheirSliders) {
    const std::string path = record(25);  // 10 pictures a second
    auto view = make_view();
    play(*view, path);
    CBitmapSlider* speed = view->Slider(idc::kSpeedSlider);
    CBitmapSlider* volume = view->Slider(idc::kVolumeSlider);
    struct Case {
        Qt::Key key;
        CBitmapSlider* slider;
        int position;
    };
    const Case cases[] = {
        {Qt::Key_Plus, speed, 30},  {Qt::Key_Plus, speed, 40},  {Qt::Key_Plus, speed, 40},
        {Qt::Key_Minus, speed, 30}, {Qt::Key_Minus, speed, 20}, {Qt::Key_Minus, speed, 10},
        {Qt::Key_Minus, speed, 0},  {Qt::Key_Minus, speed, 0},  {Qt::Key_Equal, speed, 10},
        {Qt::Key_Up, volume, -1500}, {Qt::Key_Up, volume, -1125}, {Qt::Key_Down, volume, -1500},
    };
    for (const Case& c : cases) {
        QTest::keyClick(view.get(), c.key);
        EXPECT_EQ(c.slider->GetPosition(), c.position) << QKeySequence(c.key).toString().toStdString();
    }
    EXPECT_EQ(view->Player().get_speed(), -2);  // half speed at the mark 10
    for (int i = 0; i < 12; ++i) QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(volume->GetPosition(), 0);
    for (int i = 0; i < 12; ++i) QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(volume->GetPosition(), -3750);

    // Shift+arrows: the same picture of the second ten seconds on, or back; paused stays
    // paused on it.
    view->OnCommand(idc::kFirst);
    ASSERT_TRUE(wait_until([&] { return view->Slider(idc::kPositionSlider)->GetPosition() == 0; }));
    view->SeekToPictureIndex(3);
    const std::vector<uint32_t> positions = view->FramePositions();
    struct Shifted {
        Qt::Key key;
        int picture;
    };
    for (const Shifted& c : {Shifted{Qt::Key_Right, 103}, Shifted{Qt::Key_Right, 203},
                             Shifted{Qt::Key_Right, 243},  // the last second at most
                             Shifted{Qt::Key_Left, 143}, Shifted{Qt::Key_Left, 43},
                             Shifted{Qt::Key_Left, 3}}) {
        SCOPED_TRACE(c.picture);
        QTest::keyClick(view.get(), c.key, Qt::ShiftModifier);
        EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetPosition(), c.picture);
        ASSERT_TRUE(wait_until([&] {
            return view->Player().get_current_frame_position() == int64_t(positions[c.picture]);
        }));
        EXPECT_EQ(view->Player().get_state(), PlayState::First);
    }
}

TEST_F(KeysTest, KeysOnTheListAndTheVideoWindowAreTheWindows) {
    const std::string a = record(3);
    const std::string b = record(3, 1);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    list->selectRow(0);  // the current row, which Space would tick
    list->setFocus();
    play(*view, a);
    const int volume = view->Slider(idc::kVolumeSlider)->GetPosition();
    // Space on the list pauses instead of ticking a row (which would preview it).
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(view->Player().get_state(), PlayState::Paused);
    EXPECT_TRUE(list->checkedPaths().isEmpty());
    // The list keeps its own row keys.
    ASSERT_EQ(list->selectedRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(view->Slider(idc::kVolumeSlider)->GetPosition(), volume);

    view->PlayRecord(qs(b));
    QTest::keyClick(view->VideoWindow(0), Qt::Key_Space);
    EXPECT_EQ(view->Player().get_state(), PlayState::Paused);
}

TEST_F(KeysTest, PlayerKeysReachThePlayerWhereverTheFocusIsButInATextField) {
    const std::string a = record(3);
    const std::string b = record(3, 1);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    list->selectRow(1);
    list->setFocus();
    play(*view, a);
    // End on the file list is the last picture: the selection stays, the record stays loaded.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(view->Player().get_state(), PlayState::Last);
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(view->CurrentRecord(), qs(a));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(view->Player().get_state(), PlayState::First);
    EXPECT_EQ(list->selectedRow(), 1);

    // In the Trips list Space plays and pauses, - slows down.
    CMainViewTrips* trips = view->Trips();
    trips->SetLocation(qs(dir_.file("library.sqlite")));
    trips->ShowTrips(true);
    QTreeWidget* trip_list = trips->TripList();
    trip_list->setFocus();
    play(*view, b);
    QTest::keyClick(trip_list, Qt::Key_Space);
    EXPECT_EQ(view->Player().get_state(), PlayState::Paused);
    QTest::keyClick(trip_list, Qt::Key_Space);
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    const int speed = view->Slider(idc::kSpeedSlider)->GetPosition();
    QTest::keyClick(trip_list, Qt::Key_Minus);
    EXPECT_EQ(view->Slider(idc::kSpeedSlider)->GetPosition(), speed - 10);

    // A text field of the window keeps its keys.
    auto* field = new QLineEdit(view.get());
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Minus);
    EXPECT_EQ(field->text(), QStringLiteral(" -"));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    EXPECT_EQ(view->Slider(idc::kSpeedSlider)->GetPosition(), speed - 10);
}

TEST_F(KeysTest, FullScreenVideoAndTheListOfKeys) {
    const std::string path = record(3);
    auto view = make_view();
    play(*view, path);
    CVideoWnd* video = view->VideoWindow(0);
    const QRect place = video->geometry();

    QTest::keyClick(view.get(), Qt::Key_F11);
    ASSERT_TRUE(view->IsVideoFullScreen());
    EXPECT_NE(video->window(), view->window());
    EXPECT_TRUE(video->window()->isFullScreen());
    // As large as the screen allows, in the picture's shape (640 x 480).
    const QSize screen = video->window()->size();
    EXPECT_TRUE(video->width() == screen.width() || video->height() == screen.height())
        << video->width() << "x" << video->height() << " on " << screen.width() << "x" << screen.height();
    EXPECT_NEAR(video->width() * 3.0, video->height() * 4.0, 4.0);
    // Keys keep working there; Esc leaves.
    QTest::keyClick(video->window(), Qt::Key_Space);
    EXPECT_EQ(view->Player().get_state(), PlayState::Paused);
    QTest::keyClick(video->window(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsVideoFullScreen());
    EXPECT_EQ(video->parentWidget(), view.get());
    EXPECT_EQ(video->geometry(), place);

    QTest::mouseDClick(video, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(view->IsVideoFullScreen());
    QTest::mouseDClick(video, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FALSE(view->IsVideoFullScreen());
    EXPECT_EQ(video->geometry(), place);

    ASSERT_EQ(view->KeysWindow(), nullptr);
    QTest::keyClick(view.get(), Qt::Key_F1);
    ASSERT_NE(view->KeysWindow(), nullptr);
    EXPECT_TRUE(view->KeysWindow()->isVisible());
    QStringList texts;
    for (QLabel* label : view->KeysWindow()->findChildren<QLabel*>()) texts << label->text();
    for (const char* expected : {"Space", "Ctrl+O", "Ctrl+B", "F11", "Play / pause", "Volume up / down"})
        EXPECT_TRUE(texts.join('\n').contains(expected)) << expected;
}

TEST_F(KeysTest, TooltipsNameTheKeys) {
    auto view = make_view();
    struct Case {
        int id;
        const char* key;
    } const cases[] = {{idc::kPlay, "Space"}, {idc::kPause, "Space"},  {idc::kBackStep, "Left"},   {idc::kPlayStep, "Right"},
                       {idc::kFirst, "Home"},  {idc::kCapture, "Ctrl+S"}, {idc::kPrint, "Ctrl+P"}, {idc::kBackup, "Ctrl+B"},
                       {idc::kOpen, "Ctrl+O"}};
    for (const Case& c : cases)
        EXPECT_TRUE(view->Button(c.id)->toolTip().contains(c.key))
            << c.id << ": " << view->Button(c.id)->toolTip().toStdString();
    for (int id : {idc::kBackPlay, idc::kSetup, idc::kAdd, idc::kMinimize, idc::kExit})
        EXPECT_FALSE(view->Button(id)->toolTip().isEmpty()) << id;
    EXPECT_TRUE(view->Slider(idc::kSpeedSlider)->toolTip().contains("+"));
    EXPECT_TRUE(view->Slider(idc::kVolumeSlider)->toolTip().contains("Up"));
    EXPECT_TRUE(view->Slider(idc::kPositionSlider)->toolTip().contains("Shift+Right"));
    EXPECT_TRUE(view->VideoWindow(0)->toolTip().contains("F11"));
}

}  // namespace
}  // namespace kov
