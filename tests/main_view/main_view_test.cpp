#include "app/start_folder.h"
#include "app/main_view/main_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/app.h"
#include "app/main_frame.h"
#include "text/text_table.h"
#include "platform/qt/posted_message.h"
#include "platform/qt/skin_image.h"
#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/google_map.h"
#include "ui/widgets/mirn_chart.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

// Creates an empty file, enough for tests that need a name in the list and not a playable record.
// It has to return void because ASSERT_TRUE leaves the function by a plain return. A failure
// therefore ends this helper and marks the test failed, but the calling test runs on.
void touch(const test::TempDir& dir, const char* name) {
    QFile f(qs(dir.file(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
}

// GoogleTest makes a new fixture object for each test, so files written by one test are not in the
// folder of the next.
class MainViewTest : public ::testing::Test {
protected:
    // Sets just the path of the language file, which does not exist yet. A test that wants other
    // texts writes the file at this path before it calls make_view().
    void SetUp() override {
        use_virtual_sound_device(true);
        // No language file unless a test writes one: every text is its English default.
        SetLangFile(qs(dir_.file("kov_lang.ini")));
    }
    // The view reads dir_ as its startup folder. Files that should be listed must exist before
    // this call, since the tests count rows right after it. The caller owns the view, which has no
    // parent.
    std::unique_ptr<C_mirn_eye_player_exe_view> make_view() {
        auto view = std::make_unique<C_mirn_eye_player_exe_view>(nullptr, qs(dir_.path()));
        // A child widget counts as visible only when its parents are shown too, so the isVisible()
        // checks on the video windows depend on this.
        view->show();
        return view;
    }

    // As a fixture member it outlives the views held in the test bodies, so the folder is still
    // there while a view shuts down.
    test::TempDir dir_;
};

TEST_F(MainViewTest, StartsWithPlaybackOffAndTheSlidersAtTheirMarks) {
    auto view = make_view();
    // These buttons act on a loaded record, and none is loaded yet.
    for (int id : {818, 814, 815, 804, 808, 805}) {
        ASSERT_NE(view->Button(id), nullptr) << id;
        EXPECT_FALSE(view->Button(id)->isEnabled()) << id;
    }
    for (int id : {791, 795, 793, 794, 820, 822, 824, 807}) {
        ASSERT_NE(view->Button(id), nullptr) << id;
        EXPECT_TRUE(view->Button(id)->isEnabled()) << id;
    }
    ASSERT_NE(view->Button(806), nullptr);
    // isHidden() asks whether the button itself was hidden. isVisible() would also be false just
    // because a parent is not shown.
    EXPECT_TRUE(view->Button(806)->isHidden()) << "LAST is never shown";

    CBitmapSlider* position = GetDlgItem<CBitmapSlider>(view.get(), 792);
    CBitmapSlider* speed = GetDlgItem<CBitmapSlider>(view.get(), 798);
    CBitmapSlider* volume = GetDlgItem<CBitmapSlider>(view.get(), 801);
    ASSERT_TRUE(position && speed && volume);
    EXPECT_FALSE(position->IsEnabled());
    EXPECT_TRUE(speed->IsEnabled());
    EXPECT_EQ(speed->GetRangeMin(), 0);
    EXPECT_EQ(speed->GetRangeMax(), 40);
    // The slider starts in the middle of its range, (0 + 40) / 2 = 20, which is the mark for
    // normal speed. The volume below starts in the middle as well, (-3750 + 0) / 2 = -1875.
    EXPECT_EQ(speed->GetPosition(), 20);
    EXPECT_TRUE(volume->IsEnabled());
    EXPECT_EQ(volume->GetRangeMin(), -3750);
    EXPECT_EQ(volume->GetRangeMax(), 0);
    EXPECT_EQ(volume->GetPosition(), -1875);

    // A press on the disabled position slider moves nothing and starts no drag.
    const int before = position->GetPosition();
    // The slider is 620 by 10 pixels, so (300, 5) is close to its centre and far from the start. A
    // press that was obeyed there would show up as a changed position.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 5), position->mapToGlobal(QPointF(300, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(position, &press);
    EXPECT_FALSE(position->IsDragging());
    EXPECT_EQ(position->GetPosition(), before);

    EXPECT_TRUE(view->IsTimerRunning(1024));
    EXPECT_TRUE(view->IsTimerRunning(1027));
    EXPECT_FALSE(view->Player().is_open());
    EXPECT_FALSE(view->MapPage()->isVisible());
    EXPECT_FALSE(view->CheckAllBox()->isChecked());
}

TEST_F(MainViewTest, PlacesEveryControlAtItsPixelRectangle) {
    auto view = make_view();
    struct Place {
        int id;
        QRect rect;
    };
    // Each rectangle is x, y, width, height in the view's coordinates. Some labels overlap on
    // purpose of the layout: 1135 covers x 80 to 129 and 850 starts at 98. A change to one
    // rectangle therefore needs a look at its neighbours' place in the drawing.
    const Place places[] = {
        {818, {230, 720, 14, 17}}, {814, {262, 712, 33, 33}}, {815, {312, 720, 13, 17}},
        {804, {344, 712, 33, 33}}, {808, {397, 720, 14, 17}}, {805, {429, 720, 13, 17}},
        {791, {474, 712, 36, 33}}, {795, {525, 712, 36, 33}}, {793, {577, 712, 36, 33}},
        {794, {620, 710, 50, 37}}, {820, {795, 60, 18, 12}},  {822, {951, 20, 19, 23}},
        {824, {970, 58, 18, 16}},  {807, {981, 20, 19, 23}},  {792, {49, 684, 620, 10}},
        {798, {49, 716, 157, 10}}, {801, {49, 737, 157, 10}}, {885, {675, 99, 328, 144}},
        {1130, {681, 80, 13, 13}}, {867, {676, 56, 100, 20}}, {869, {675, 76, 107, 20}},
        {870, {787, 76, 95, 20}},  {872, {885, 76, 105, 20}}, {1135, {80, 669, 50, 12}},
        {850, {98, 669, 50, 12}},  {1136, {180, 669, 50, 12}}, {851, {198, 669, 50, 12}},
        {1137, {280, 669, 50, 12}}, {852, {298, 669, 50, 12}}, {809, {370, 669, 45, 12}},
        {1138, {420, 669, 45, 12}}, {811, {450, 669, 45, 12}}, {1139, {500, 669, 45, 12}},
        {813, {580, 669, 30, 12}}, {1140, {615, 669, 60, 20}}, {853, {24, 699, 112, 10}},
        {1131, {680, 753, 120, 20}}, {1132, {800, 753, 130, 20}}, {873, {930, 753, 91, 20}},
        {843, {49, 550, 620, 112}}, {844, {679, 252, 320, 494}},
    };
    for (const Place& p : places) {
        // The lookup is checked both ways, from id to widget and from widget back to id, so a
        // control registered under a wrong number is caught as well as a misplaced one.
        QWidget* w = GetDlgItem(view.get(), p.id);
        ASSERT_NE(w, nullptr) << p.id;
        EXPECT_EQ(GetDlgCtrlID(w), p.id);
        EXPECT_EQ(w->geometry(), p.rect) << p.id;
    }
    // Each button is exactly its own rectangle.
    for (int id : {818, 804, 794, 807}) {
        // The region is in the button's own coordinates, hence the origin 0, 0. For 818 it is 14
        // by 17, whatever its place in the view.
        auto* b = view->Button(id);
        EXPECT_EQ(b->WindowRegion(), QRegion(0, 0, b->width(), b->height())) << id;
    }
    EXPECT_EQ(view->VideoWindow(0)->geometry(), QRect(25, 60, 640, 480));
    EXPECT_EQ(view->VideoWindow(1)->geometry(), QRect(679, 252, 320, 240));
    EXPECT_EQ(view->VideoWindow(0)->windowTitle(), "Video Window");
    EXPECT_EQ(view->VideoWindow(1)->windowTitle(), "Preview Window");
    EXPECT_TRUE(view->VideoWindow(0)->isVisible());
    EXPECT_TRUE(view->VideoWindow(1)->isVisible());
    EXPECT_EQ(view->Chart()->RangeMinimum(), 0);
    EXPECT_EQ(view->Chart()->RangeMaximum(), 620);
    EXPECT_EQ(view->size(), QSize(1024, 768));
}

TEST_F(MainViewTest, LabelsStartWithTheirTextsFontsAndColours) {
    auto view = make_view();
    struct Text {
        int id;
        const char* text;
    };
    // The list type is spelled out because a range-for cannot deduce a type from nested braces. An
    // empty text means the label exists but shows nothing until there is something to report.
    for (const Text& t : std::initializer_list<Text>{{867, "File List"}, {869, "Date"}, {870, "Time"},
                                                     {872, "Description"}, {1135, "X : "}, {850, ""},
                                                     {809, "0.0"}, {1138, "km/h"}, {811, "0.0"},
                                                     {1139, "m/h"}, {813, "0"}, {1140, ""},
                                                     {853, ""}, {1131, ""}, {873, "Ver. 1. 3. 4. 9"}}) {
        ASSERT_NE(view->Label(t.id), nullptr) << t.id;
        EXPECT_EQ(view->Label(t.id)->text(), QString::fromUtf8(t.text)) << t.id;
    }
    CLabel* title = view->Label(867);
    EXPECT_EQ(title->GetLogFont().face, "Arial");
    // A negative height follows the Windows font convention: it gives the character height, here
    // 12 pixels, rather than the height of the whole line cell.
    EXPECT_EQ(title->GetLogFont().height, -12);
    EXPECT_EQ(title->GetLogFont().weight, FW_BOLD);
    EXPECT_TRUE(title->IsTransparent());
    EXPECT_EQ(title->TextColor(), QColor(255, 255, 255));

    CLabel* y = view->Label(851);
    EXPECT_EQ(y->GetLogFont().face, DefaultGuiLogFont().face) << "the label's own font";
    // This label is opaque, so its background colour is part of what is seen and is checked too,
    // unlike that of the transparent title above.
    EXPECT_FALSE(y->IsTransparent());
    EXPECT_EQ(y->TextColor(), QColor(255, 27, 38));
    EXPECT_EQ(y->BkColor(), QColor(25, 25, 25));

    CLabel* gps = view->Label(1140);
    EXPECT_EQ(gps->GetLogFont().face, "_sans");
    EXPECT_EQ(gps->GetLogFont().height, -10);
    EXPECT_EQ(gps->GetLogFont().weight, FW_BOLD);

    CLabel* elapsed = view->Label(853);
    EXPECT_EQ(elapsed->GetLogFont().height, -11);
    EXPECT_EQ(elapsed->GetLogFont().weight, FW_NORMAL);
    EXPECT_EQ(elapsed->TextColor(), QColor(225, 225, 225));
    EXPECT_EQ(elapsed->BkColor(), QColor(43, 43, 43));
    EXPECT_EQ(view->Label(813)->TextColor(), QColor(55, 155, 55));
}

TEST_F(MainViewTest, VersionLabelComesFromTheLanguageFile) {
    // The section name is taken from the current language at run time, so the test does not depend
    // on which language is set. The file is written before the view is made, because the labels
    // get their texts while it is built.
    test::write_text_file(dir_.file("kov_lang.ini"),
                          "[" + LangName().toStdString() + "]\nVer.X.X.X.X=Ver. 2. 0. 0. 1\nFILE_LIST=Records\n");
    auto view = make_view();
    EXPECT_EQ(view->Label(873)->text(), "Ver. 2. 0. 0. 1");
    EXPECT_EQ(view->Label(867)->text(), "Records");
    EXPECT_EQ(view->Label(870)->text(), "Time") << "keys the file lacks keep their default";
}

TEST_F(MainViewTest, ListHasNoHeaderThreeCentredColumnsAndItsColours) {
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_EQ(list->columnCount(), 3);
    // These are the widths with no recordings in the folder. Texts too wide for a column, as in
    // Korean, may widen it.
    EXPECT_EQ(list->columnWidth(0), 100);
    EXPECT_EQ(list->columnWidth(1), 100);
    EXPECT_EQ(list->columnWidth(2), 102);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(63, 63, 63));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(162, 162, 162));
}

TEST_F(MainViewTest, ListsTheFolderOfTheCommandLineOrElseTheStartFolder) {
    touch(dir_, "CONT_261218_083000.doz");
    touch(dir_, "EVTs_261218_090000.doz");
    touch(dir_, "DOZ_TIME.DOZ");
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->InitInstance({"kov-manager", qs(dir_.path())}));
    auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->FileList()->rowCount(), 2);
    EXPECT_EQ(view->FileList()->rowPath(0), qs(dir_.file("EVTs_261218_090000.doz")));
    EXPECT_EQ(view->FileList()->rowPath(1), qs(dir_.file("CONT_261218_083000.doz")));

    // Without a folder: the start folder chosen for the program (its own only from a build tree
    // or a card; a test program has neither beside it).
    ASSERT_TRUE(app->InitInstance({"kov-manager"}));
    view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FileList()->recordFolder(), ChooseStartFolder(CurrentStartFolderInputs()) + "/");
    // A view made without a folder lists the program's own.
    C_mirn_eye_player_exe_view bare;
    EXPECT_EQ(bare.StartupFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(bare.FileList()->recordFolder(), bare.StartupFolder());
}

TEST_F(MainViewTest, SelectingARowPreviewsItsFirstPicture) {
    SynthOptions options;
    options.seconds = 2;
    options.fps = 10;
    const std::string path = test::make_record(dir_, options);
    ASSERT_FALSE(path.empty());
    auto view = make_view();
    ASSERT_EQ(view->FileList()->rowCount(), 1);
    // Whatever PLAY, FIRST and PAUSE were, a preview turns them off.
    for (int id : {804, 805, 815}) view->Button(id)->setEnabled(true);
    // A checked row is a candidate for the play list, and the empty PlayList() below shows that
    // checking and selecting do not add it.
    view->FileList()->setRowChecked(0, true);
    // Selecting opens the preview before the call returns, so the record, player state and buttons
    // can be checked at once. The picture itself comes later and is waited for.
    view->FileList()->selectRow(0);

    EXPECT_EQ(view->CurrentRecord(), qs(path));
    EXPECT_TRUE(view->PlayList().isEmpty());
    EXPECT_TRUE(view->Player().is_open());
    EXPECT_EQ(view->Player().get_state(), 0) << "a preview is nothing loaded for playback";
    for (int id : {804, 805, 815}) EXPECT_FALSE(view->Button(id)->isEnabled()) << id;
    EXPECT_FALSE(view->MapPage()->isVisible());
    EXPECT_EQ(view->VideoWindow(1)->geometry(), QRect(679, 252, 320, 240));
    EXPECT_FALSE(view->Chart()->BackBuffer().isNull()) << "the chart was reset";

    CVideoWnd* preview = view->VideoWindow(1);
    ASSERT_TRUE(wait_until([&] { return preview->HasPicture(); }))
        << "the first picture never reached the preview window";
    EXPECT_EQ(preview->PictureWidth(), options.width);
    EXPECT_EQ(preview->PictureHeight(), options.height);
    EXPECT_EQ(preview->FromPreview(), 1);
    EXPECT_FALSE(view->VideoWindow(0)->HasPicture()) << "the main window stays clear";
    // The view goes with the preview open: the player stops before the windows go.
}

TEST_F(MainViewTest, AFileWithoutARecordPreviewsNothing) {
    // Named like a recording, but no record inside; and one that is gone by the time it is chosen.
    test::write_text_file(dir_.file("CONT_261218_083000.doz"), std::string(5000, 'x'));
    touch(dir_, "CONT_261218_083100.doz");
    auto view = make_view();
    ASSERT_EQ(view->FileList()->rowCount(), 2);
    // The file is removed after the view has listed it, so its row remains and points to a path
    // that no longer opens.
    ASSERT_TRUE(QFile::remove(qs(dir_.file("CONT_261218_083100.doz"))));
    // The first row is chosen again at the end, to show that a failed preview leaves the view able
    // to handle the next selection.
    for (int row : {0, 1, 0}) {
        view->FileList()->selectRow(row);
        EXPECT_EQ(view->CurrentRecord(), view->FileList()->rowPath(row));
        EXPECT_EQ(view->Player().get_state(), 0);
        // That no picture comes cannot be waited for as a condition, so the loop gives late events
        // a bounded chance: 20 rounds of up to 10 ms, about 200 ms at most for each row.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(view->VideoWindow(1)->HasPicture()) << row;
        EXPECT_FALSE(view->VideoWindow(0)->HasPicture()) << row;
    }
}

TEST_F(MainViewTest, CheckAllBoxTogglesEveryRow) {
    for (const char* name : {"CONT_261218_083000.doz", "CONT_261218_083100.doz", "EVTp_261218_090000.doz"})
        touch(dir_, name);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), 3);
    // With one row checked beforehand, setting and flipping give different results. Flipping each
    // row would turn off, on, off into on, off, on, but the box must leave the three rows on.
    list->setRowChecked(1, true);
    QCheckBox* box = view->CheckAllBox();

    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(list->checkAllValue(), 1);
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(list->isRowChecked(r)) << r;

    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(list->checkAllValue(), 0);
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(list->isRowChecked(r)) << r;
    EXPECT_TRUE(view->CurrentRecord().isEmpty()) << "no row selected, nothing previewed";
}

TEST_F(MainViewTest, AClickInAVideoWindowFocusesTheMainOne) {
    auto view = make_view();
    postMessage(view.get(), WM_VIDEO_CLICK, 0, 0);
    // Delivers just the posted messages of this view, now, without running timers or other events
    // that could change the focus.
    QCoreApplication::sendPostedEvents(view.get(), kPostedMessageEventType);
    // focusWidget() gives the view's own focus child even when its window is not the active one,
    // so the check does not depend on window activation.
    EXPECT_EQ(view->focusWidget(), view->VideoWindow(0));
    EXPECT_FALSE(view->OnMessage(WM_VIDEO_SIZE, 0, 0)) << "left to the default processing";
}

TEST_F(MainViewTest, DraggingTheSkinMovesTheWindowAndTheSkinIsPainted) {
    CMainFrame frame;
    auto* view = new C_mirn_eye_player_exe_view(nullptr, qs(dir_.path()));
    frame.SetView(view);
    frame.move(100, 50);
    frame.show();
    // Read after show(), so that a shift made by the window system when the frame appears is
    // already in the starting point.
    const QPoint start = frame.pos();
    // Qt keeps the button that caused an event apart from those held down. A move has no cause but
    // the left button held, and a release has the left button as cause and none held. The global
    // point is worked out from where the view is at that moment, so it follows the frame once it
    // has moved.
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(view->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    // An empty place of the skin, between the video window and the file list.
    send(QEvent::MouseButtonPress, {668, 300}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {700, 320}, Qt::NoButton, Qt::LeftButton);
    // The pointer went from (668, 300) to (700, 320), which is 32 right and 20 down, and the frame
    // must follow by the same amount.
    EXPECT_EQ(frame.pos(), start + QPoint(32, 20));
    send(QEvent::MouseButtonRelease, {700, 320}, Qt::LeftButton, Qt::NoButton);
    // The drag state is asked of the class, not of this frame, so a drag left open here could
    // reach into later tests.
    EXPECT_FALSE(CMainFrame::IsDragging());

    // Both pictures are brought to the same format, so that equal colours give equal pixel values
    // and alpha plays no part.
    const QImage skin = LoadSkinImage(551).convertToFormat(QImage::Format_RGB32);
    // The skip stands after the drag checks, so those count even without the picture.
    if (skin.isNull()) GTEST_SKIP() << "skin picture 551 is not built in";
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The points lie outside the control rectangles. For example, x 668 is right of the main video
    // window, which ends at 664, and left of the list and preview area.
    for (const QPoint p : {QPoint(5, 5), QPoint(668, 300), QPoint(300, 760), QPoint(1020, 500)})
        EXPECT_EQ(shot.pixel(p), skin.pixel(p)) << p.x() << "," << p.y();
}

}  // namespace
}  // namespace kov

namespace kov {
namespace {

TEST_F(MainViewTest, ExitClosesTheFrameAfterTheClickAndMinimizeMinimizesIt) {
    CMainFrame frame;
    auto* view = new C_mirn_eye_player_exe_view(nullptr, qs(dir_.path()));
    frame.SetView(view);
    frame.show();
    ASSERT_TRUE(wait_until([&] { return frame.isVisible(); }));

    // click() runs the button's handler before it returns, so the minimized state can be checked
    // without waiting.
    GetDlgItem<CUITrackLookButton>(view, 822)->click();
    EXPECT_TRUE(frame.isMinimized());
    // Restores the frame, so that the exit part starts from an ordinary open window.
    frame.showNormal();

    GetDlgItem<CUITrackLookButton>(view, 807)->click();
    // A posted close lets the button finish its click before the frame goes. The frame is
    // therefore still visible here, and closes once wait_until lets the event loop run.
    EXPECT_TRUE(frame.isVisible()) << "the close request is posted, not sent";
    EXPECT_TRUE(wait_until([&] { return !frame.isVisible(); }));
}

}  // namespace
}  // namespace kov
