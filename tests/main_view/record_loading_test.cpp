// Loading records for playback: the double click, ADD with its play list, OPEN, and what a user
// sees for records with and without GPS and for records that cannot be played.
#include <QCheckBox>
#include <QFile>
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/google_map.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

// Drives the real view over records synthesized into the fixture's folder, starting each load as a
// user or the view would: a double click, ADD (824), OPEN (820) or a direct call. The view then
// loads the file into its player, and the window, sliders and labels change as pictures arrive.
// What the load sets itself is checked at once; what depends on pictures or timers is polled with
// wait_until. A settle before a final check gives an unwanted further step time to show itself.
class RecordLoadingTest : public test::ViewTest {};

TEST_F(RecordLoadingTest, DoubleClickPlaysTheRowToItsLastPicture) {
    const std::string path = record(3, 0, false);
    ASSERT_FALSE(path.empty());
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), 1);
    list->setRowChecked(0, false);
    list->selectRow(0);
    QTreeWidgetItem* item = list->topLevelItem(0);
    // A double click as the window system delivers it: press, release, double click, release.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);

    EXPECT_TRUE(list->isRowChecked(0)) << "the double-clicked row is checked";
    EXPECT_TRUE(view->PlayList().isEmpty());
    EXPECT_EQ(view->CurrentRecord(), qs(path));
    CVideoWnd* main = view->VideoWindow(0);
    ASSERT_TRUE(wait_until([&] { return main->FramesRendered() > 5; }));
    EXPECT_EQ(main->FromPreview(), 0);
    EXPECT_EQ(main->PictureWidth(), 640);
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    EXPECT_EQ(view->PositionCount(), 30);
    EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetRangeMax(), 30);
    EXPECT_TRUE(view->Slider(idc::kPositionSlider)->IsEnabled());

    // The slider and the elapsed time follow the picture, to the last one.
    CLabel* elapsed = view->Label(idc::kElapsedTime);
    ASSERT_TRUE(wait_until([&] { return elapsed->text() == "00:00:01 / 00:00:03"; })) << elapsed->text().toStdString();
    ASSERT_TRUE(wait_until([&] { return view->Slider(idc::kPositionSlider)->GetPosition() == 29; }));
    EXPECT_EQ(elapsed->text(), "00:00:02 / 00:00:03");
    EXPECT_GT(elapsed->x(), 24) << "the elapsed time moves with the thumb";
    test::settle();
    EXPECT_EQ(view->Player().get_current_frame_position(), int64_t(view->FramePositions().back()));
    EXPECT_EQ(view->CurrentRecord(), qs(path)) << "no play list: it stays at its last picture";
}

TEST_F(RecordLoadingTest, LoadingShowsTheFirstPictureAndSetsTheButtons) {
    const std::string path = record(2);
    auto view = make_view();
    for (int id : {idc::kPlay, idc::kFirst, idc::kPause, idc::kSetup}) view->Button(id)->setEnabled(id == idc::kPlay);
    ASSERT_TRUE(view->LoadRecord(qs(path)));
    EXPECT_FALSE(view->Button(idc::kPlay)->isEnabled());
    for (int id : {idc::kFirst, idc::kSetup, idc::kPause}) EXPECT_TRUE(view->Button(id)->isEnabled()) << id;
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->HasPicture(); }));
    test::settle();
    EXPECT_EQ(view->Player().get_current_frame_position(), int64_t(view->FramePositions().front()))
        << "the first picture, then hold";
}

TEST_F(RecordLoadingTest, AddPlaysTheCheckedRowsOneAfterAnother) {
    const std::string a = record(2, 0), b = record(2, 1), c = record(2, 2), skipped = record(2, 3);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    ASSERT_EQ(list->rowCount(), 4);
    // ADD with nothing checked does nothing.
    view->OnCommand(idc::kAdd);
    EXPECT_TRUE(view->PlayList().isEmpty());
    EXPECT_FALSE(view->Player().is_open());

    QStringList expected;
    for (int r = 0; r < 4; ++r) {
        if (list->rowPath(r) == qs(skipped)) continue;
        list->setRowChecked(r, true);
        expected << list->rowPath(r);
    }
    view->Slider(idc::kSpeedSlider)->SetPosition(40);  // fourfold speed
    view->OnCommand(idc::kAdd);
    EXPECT_EQ(view->PlayList(), expected) << "in row order";
    EXPECT_EQ(view->CurrentRecord(), expected[0]);
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    EXPECT_EQ(view->Player().get_speed(), 4);

    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == expected[1]; }))
        << "goes on into the second record at the end of the first";
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == expected[2]; }));
    ASSERT_TRUE(wait_until([&] {
        return view->Player().get_current_frame_position() == int64_t(view->FramePositions().back());
    }));
    test::settle();
    EXPECT_EQ(view->CurrentRecord(), expected[2]) << "the last entry stops at its last picture";
    EXPECT_EQ(view->PlayList(), expected);
    EXPECT_EQ(view->Player().get_speed(), 4) << "each record plays on at the slider's speed";
}

TEST_F(RecordLoadingTest, OpenListsTheChosenFolderOrChangesNothingWhenCancelled) {
    record(2);
    test::TempDir other;
    SynthOptions o;
    o.seconds = 1;
    o.fps = 5;
    test::make_record(other, o);
    o.start.minute = 40;
    test::make_record(other, o);
    auto view = make_view();
    QString asked_title;
    QString answer;
    view->SetFolderChooser([&](QWidget* owner, const QString& title) {
        EXPECT_EQ(owner, view.get());
        asked_title = title;
        return answer;
    });
    view->CheckAllBox()->click();
    ASSERT_TRUE(view->CheckAllBox()->isChecked());

    view->OnCommand(idc::kOpen);
    EXPECT_EQ(asked_title, "Select Record Folder");
    EXPECT_EQ(view->FileList()->rowCount(), 1) << "cancelled: nothing changes";
    EXPECT_TRUE(view->CheckAllBox()->isChecked());

    answer = qs(other.path());
    view->OnCommand(idc::kOpen);
    EXPECT_EQ(view->FileList()->rowCount(), 2);
    EXPECT_EQ(view->FileList()->recordFolder(), qs(other.path()) + "/");
    EXPECT_FALSE(view->CheckAllBox()->isChecked());
    EXPECT_EQ(view->FileList()->checkAllValue(), 0);
}

TEST_F(RecordLoadingTest, AGpsRecordShowsTheMapAndOneWithoutShowsThePreview) {
    const std::string gps = record(2, 0, true), plain = record(2, 1, false);
    auto view = make_view();
    CLabel* indicator = view->Label(idc::kGpsIndicator);

    play(*view, gps);
    EXPECT_EQ(view->GpsFlag(), 1);
    EXPECT_EQ(view->VideoWindow(1)->size(), QSize(0, 0));
    EXPECT_EQ(indicator->text(), QString::fromUtf8("\u25CFGPS >>"));
    ASSERT_TRUE(wait_until([&] { return view->MapPage()->isVisible(); }))
        << "the map takes the preview window's place";
    ASSERT_TRUE(wait_until([&] { return view->Label(idc::kLatitude)->text().startsWith("Latitude : "); }));
    EXPECT_EQ(indicator->TextColor(), QColor(255, 0, 0));

    play(*view, plain);
    EXPECT_EQ(view->GpsFlag(), 0);
    EXPECT_EQ(view->VideoWindow(1)->geometry(), QRect(679, 252, 320, 240));
    EXPECT_FALSE(view->MapPage()->isVisible());
    EXPECT_TRUE(indicator->text().isEmpty());
}

// The GPS flag belongs to the loaded record: stepping from a GPS record into one without GPS in
// a play list brings the preview window back.
TEST_F(RecordLoadingTest, APlayListStepIntoARecordWithoutGpsDropsTheMap) {
    const std::string gps = record(2, 0, true), plain = record(2, 1, false);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    const int first = std::min(row_of(*view, gps), row_of(*view, plain));
    const int second = std::max(row_of(*view, gps), row_of(*view, plain));
    // The GPS record first.
    ASSERT_EQ(list->rowPath(first), qs(gps)) << "rows are listed oldest first";
    list->setRowChecked(first, true);
    list->setRowChecked(second, true);
    view->Slider(idc::kSpeedSlider)->SetPosition(40);
    view->OnCommand(idc::kAdd);
    EXPECT_EQ(view->GpsFlag(), 1);
    ASSERT_TRUE(wait_until([&] { return view->CurrentRecord() == qs(plain); }));
    EXPECT_EQ(view->GpsFlag(), 0);
    EXPECT_EQ(view->VideoWindow(1)->geometry(), QRect(679, 252, 320, 240));
    EXPECT_FALSE(view->MapPage()->isVisible());
}

// A record that cannot be played says so, naming the file: one that is gone, one without
// pictures. Nothing stays open.
TEST_F(RecordLoadingTest, ARecordThatCannotBePlayedSaysSo) {
    const std::string gone = record(2, 0);
    const std::string empty = dir_.file("CONT_261218_083500.doz");
    test::write_text_file(empty, std::string(5000, 'x'));
    auto view = make_view();
    ASSERT_TRUE(QFile::remove(qs(gone)));
    test::MessageBoxWatcher boxes;
    for (const std::string& path : {gone, empty}) {
        view->PlayRecord(qs(path));
        EXPECT_FALSE(view->Player().is_open()) << path;
        EXPECT_FALSE(view->VideoWindow(0)->HasPicture());
        EXPECT_FALSE(view->Slider(idc::kPositionSlider)->IsEnabled());
    }
    ASSERT_EQ(boxes.texts().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.texts()[i].startsWith("Invalid Record File.")) << boxes.texts()[i].toStdString();
        EXPECT_EQ(boxes.captions()[i], "KOV Manager");
        EXPECT_EQ(boxes.icons()[i], QMessageBox::Critical);
    }
    EXPECT_TRUE(boxes.texts()[0].contains(qs(gone)));
    EXPECT_TRUE(boxes.texts()[1].contains(qs(empty)));
}

}  // namespace
}  // namespace kov
