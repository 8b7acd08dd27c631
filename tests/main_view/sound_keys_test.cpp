// M mutes and unmutes; the volume slider's left end is silence; Enter in the record list plays
// the selected row.
#include <QTest>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "engine/media_source.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

class SoundKeysTest : public test::ViewTest {};

int source_volume(C_mirn_eye_player_exe_view& view) {
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(view.Player().source());
    return source ? source->volume() : 1;
}

TEST_F(SoundKeysTest, MuteAndTheSilentLeftEnd) {
    const std::string path = record(3);
    auto view = make_view();
    play(*view, path);
    CBitmapSlider* volume = view->Slider(idc::kVolumeSlider);
    struct Step {
        int key;           // 0: none
        int slider;        // the volume slider's value before the key
        bool muted;
        int player;        // what the player is given
    } steps[] = {
        {0, -1875, false, -1875},
        {Qt::Key_M, -1875, true, -10000},
        {Qt::Key_M, -1875, false, -1875},
        {0, -3750, false, -10000},  // the left end: silence, not -37.5 dB
    };
    for (const Step& s : steps) {
        volume->SetPosition(s.slider);
        view->OnCommand(idc::kPlay);  // PLAY hands the volume over
        if (s.key) QTest::keyClick(view.get(), Qt::Key(s.key));
        EXPECT_EQ(view->IsMuted(), s.muted) << s.slider;
        EXPECT_EQ(view->EffectiveVolume(), s.player) << s.slider;
        EXPECT_EQ(source_volume(*view), s.player) << s.slider;
    }
}

TEST_F(SoundKeysTest, EnterInTheListPlaysTheSelectedRow) {
    const std::string path = record(3);
    auto view = make_view();
    view->FileList()->selectRow(0);
    test::settle();
    QTest::keyClick(view->FileList(), Qt::Key_Return);
    EXPECT_EQ(view->CurrentRecord(), qs(path));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
    ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > 3; }));
}

}  // namespace
}  // namespace kov
