// The sound: mute (M) and the volume slider, whose left end is silence rather than its
// quietest level.
#include "app/main_view/main_view.h"

#include "text/text_table.h"
#include "ui/controls/bitmap_slider.h"
#include "app/main_view/main_view_layout.h"

namespace kov {
namespace {

// The sound buffer's silence (a gain of exactly 0).
constexpr int kSilence = -10000;

}  // namespace

int C_mirn_eye_player_exe_view::EffectiveVolume() const {
    const int value = m_pVolumeSlider->GetPosition();
    if (m_bMuted || value <= kVolumeMin) return kSilence;
    return value;
}

void C_mirn_eye_player_exe_view::ToggleMute() {
    m_bMuted = !m_bMuted;
    if (m_player.source()) m_player.set_volume(EffectiveVolume());
    m_pVolumeSlider->setToolTip(m_bMuted ? GetLangText(lang::SOUND_OFF) : GetLangText(lang::TIP_VOLUME));
    ShowNotice(GetLangText(m_bMuted ? lang::SOUND_OFF : lang::SOUND_ON));
}

}  // namespace kov
