// A row selected while a record plays shows that row's first picture in the preview pane; the
// record goes on playing, and its figures stay on the status strip.
#include <cstdlib>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/row_preview.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/label.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class RowSelectedWhilePlayingTest : public test::ViewTest {};

TEST_F(RowSelectedWhilePlayingTest, ThePreviewShowsTheRowAndPlayGoesOn) {
    const std::string playing = record(6, 0);
    const std::string other = record(3, 1);
    auto view = make_view();
    CRecordFileList* list = view->FileList();
    play(*view, playing);
    ASSERT_TRUE(wait_until([&] { return !view->Label(idc::kElapsedTime)->text().isEmpty(); }));

    list->selectRow(row_of(*view, other));
    ASSERT_TRUE(wait_until([&] { return view->RowPreview()->ShownCount() > 0; }));
    CVideoWnd* preview = view->VideoWindow(1);
    EXPECT_TRUE(preview->HasPicture());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_GT(preview->width(), 0);
    // Still the same record, still playing, its pictures still coming.
    EXPECT_EQ(view->CurrentRecord(), qs(playing));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    const uint64_t before = view->VideoWindow(0)->FramesRendered();
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > before + 3; }));
    EXPECT_FALSE(view->Label(idc::kElapsedTime)->text().isEmpty());
    EXPECT_EQ(list->playingRow(), row_of(*view, playing));
    if (const char* shot = std::getenv("KOV_ROW_PREVIEW_SHOT")) view->grab().save(QString::fromLocal8Bit(shot));

    // Back on the playing row: the pane lets go of the other record's picture.
    list->selectRow(row_of(*view, playing));
    test::settle();
    EXPECT_FALSE(preview->HasPicture());
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);

    // Paused, the record stays loaded too; a preview (nothing loaded) lets the next row in.
    view->OnCommand(idc::kPause);
    list->selectRow(row_of(*view, other));
    EXPECT_EQ(view->CurrentRecord(), qs(playing));
    EXPECT_EQ(view->Player().get_state(), PlayState::Paused);
}

}  // namespace
}  // namespace kov
