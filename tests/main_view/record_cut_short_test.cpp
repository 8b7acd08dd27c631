// A record cut short while it plays (a card taken out): play stops at its last whole picture,
// the notice bar says where it ends, the length and the slider follow the new end, and a seek
// past it is refused with the same notice.
#include <unistd.h>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/controls/label.h"
#include "ui/controls/ui_track_look_button.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class RecordCutShortTest : public test::ViewTest {};

TEST_F(RecordCutShortTest, PlayStopsAtTheLastWholePictureAndSaysSo) {
    // 20 s of 10 pictures; the cut falls inside picture 150 (15 s in), well ahead of play.
    const std::string path = record(20, 0, false);
    auto view = make_view();
    play(*view, path);
    const std::vector<uint32_t> positions = view->FramePositions();
    ASSERT_EQ(positions.size(), 200u);
    ASSERT_EQ(truncate(path.c_str(), positions[150] + 100), 0);
    CVideoWnd* main = view->VideoWindow(0);

    ASSERT_TRUE(wait_until([&] { return view->Notice() && view->Notice()->FullText().contains("ends early"); }, 10000));
    EXPECT_TRUE(view->Notice()->FullText().contains("00:00:15")) << view->Notice()->FullText().toStdString();
    EXPECT_EQ(view->PositionCount(), 150);
    EXPECT_EQ(view->Slider(idc::kPositionSlider)->GetRangeMax(), 150);
    // On to the last whole picture, then stopped there: PAUSE is not lit.
    view->OnCommand(idc::kPause);
    view->SeekToPictureIndex(140);
    view->OnCommand(idc::kPlay);
    ASSERT_TRUE(wait_until([&] { return main->DrawnChunkPosition() == int64_t(positions[149]); }, 20000));
    ASSERT_TRUE(wait_until([&] { return view->Player().get_state() == PlayState::Paused; }));
    EXPECT_FALSE(view->Button(idc::kPause)->isEnabled());
    test::settle(10);
    EXPECT_TRUE(view->Label(idc::kElapsedTime)->text().endsWith("/ 00:00:15"))
        << view->Label(idc::kElapsedTime)->text().toStdString();

    // A seek past the new end is refused and says why again; End goes to the last whole picture.
    const qsizetype notices = view->Notice()->History().size();
    view->SeekToPictureIndex(180);
    EXPECT_EQ(view->Notice()->History().size(), notices + 1);
    EXPECT_TRUE(view->Notice()->History().last().contains("ends early"));
    test::settle(10);
    EXPECT_EQ(main->DrawnChunkPosition(), int64_t(positions[149]));
    view->SeekToPictureIndex(10);
    ASSERT_TRUE(wait_until([&] { return main->DrawnChunkPosition() == int64_t(positions[10]); }));
    view->OnCommand(idc::kLast);
    ASSERT_TRUE(wait_until([&] { return main->DrawnChunkPosition() == int64_t(positions[149]); }));
}

}  // namespace
}  // namespace kov
