// Nothing of a closed record stays on screen: another record loaded in its place leaves no
// position, GPS mark or map of it, and the preview pane shows no other record's picture while
// the main window plays.
#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class ClosedRecordPanelTest : public test::ViewTest {};

TEST_F(ClosedRecordPanelTest, AnotherRecordLoadedLeavesNothingOfTheOneBefore) {
    const std::string gps = record(4, 0, true);
    const std::string plain = record(4, 1, false);
    auto view = make_view();
    play(*view, gps);
    ASSERT_TRUE(wait_until([&] { return view->Label(idc::kElapsedTime)->text() == "00:00:01 / 00:00:04"; }));
    view->OnTimer(kSecondTimerId);
    ASSERT_FALSE(view->Label(idc::kLatitude)->text().isEmpty());
    ASSERT_NE(view->Label(idc::kSpeedKmh)->text(), "0.0");

    // The record without GPS played in its place: no position, GPS mark or speed of the other.
    view->PlayRecord(qs(plain));
    test::settle(40);
    view->OnTimer(kSecondTimerId);
    for (int id : {idc::kLatitude, idc::kLongitude, idc::kGpsIndicator})
        EXPECT_TRUE(view->Label(id)->text().isEmpty())
            << id << " still shows " << view->Label(id)->text().toStdString();
    EXPECT_EQ(view->Latitude(), 0.0) << "the record without GPS keeps no position of the other";
    EXPECT_EQ(view->Longitude(), 0.0);
    EXPECT_FALSE(view->IsMapShown());
    EXPECT_EQ(view->FileList()->playingRow(), row_of(*view, plain));
}

TEST_F(ClosedRecordPanelTest, ThePreviewPaneShowsNoOtherRecordWhileOnePlays) {
    const std::string first = record(3, 0, false);
    const std::string second = record(3, 1, false);
    auto view = make_view();
    CVideoWnd* preview = view->VideoWindow(1);
    // The first row previewed, the second one played from its box (ADD).
    view->FileList()->selectRow(row_of(*view, first));
    ASSERT_TRUE(wait_until([&] { return preview->HasPicture(); }));
    view->FileList()->setRowChecked(row_of(*view, second), true);
    view->OnCommand(idc::kAdd);
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 5; }));
    EXPECT_EQ(view->CurrentRecord(), qs(second));
    EXPECT_FALSE(preview->HasPicture()) << "the pane would stand still on the first record";
}

}  // namespace
}  // namespace kov
