// The playback buttons: which player calls each one makes and how the buttons stand afterwards.
#include "app/main_view/main_view.h"

#include "ui/controls/bitmap_slider.h"
#include "ui/controls/ui_track_look_button.h"
#include "app/main_view/main_view_layout.h"

namespace kov {

// Rounds a raw slider position to the nearest of the five marks, a tie going down: 15 gives 10, 16
// gives 20, and whatever lies above 35 gives 40.
int C_mirn_eye_player_exe_view::SnapSpeedMark(int value) {
    if (value <= 5) return 0;
    if (value <= 15) return 10;
    if (value <= 25) return 20;
    if (value <= 35) return 30;
    return 40;
}

// Marks below 20 give negative codes, marks above it positive ones. Mark 20 falls to the default,
// and so would any value that is not a mark, so callers pass it through SnapSpeedMark first.
int C_mirn_eye_player_exe_view::SpeedCodeOfMark(int mark) {
    switch (mark) {
    case 0: return -4;
    case 10: return -2;
    case 30: return 2;
    case 40: return 4;
    default: return 1;
    }
}

void C_mirn_eye_player_exe_view::SetPlaybackButtons(bool pause_enabled) {
    for (int id : {idc::kFirst, idc::kBackStep, idc::kBackPlay, idc::kPlay, idc::kPlayStep,
                   idc::kPrint, idc::kBackup, idc::kCapture})
        Button(id)->setEnabled(true);
    Button(idc::kPause)->setEnabled(pause_enabled);
    // PLAY and PAUSE show the state: while it plays forward PLAY has nothing to do.
    if (m_player.get_state() == PlayState::Forward) Button(idc::kPlay)->setEnabled(false);
}

void C_mirn_eye_player_exe_view::OnPlay() {
    // Before reading starts (a short record is read to its end at once), and again after: the
    // record before, prepared for backward play, is replaced once reading has left it.
    PrepareNeighbour(true);
    m_player.play(PlayState::Forward);
    PrepareNeighbour(true);
    const int mark = SnapSpeedMark(m_pSpeedSlider->GetPosition());
    m_pSpeedSlider->SetPosition(mark);
    if (m_player.source()) m_player.set_volume(EffectiveVolume());
    m_player.set_speed(SpeedCodeOfMark(mark));
    SetPlaybackButtons(true);
}

void C_mirn_eye_player_exe_view::SetPlayState(PlayState state) {
    PrepareNeighbour(state != PlayState::Backward);
    m_player.set_state(state);
    const int mark = SnapSpeedMark(m_pSpeedSlider->GetPosition());
    m_pSpeedSlider->SetPosition(mark);
    if (m_player.source()) m_player.set_volume(EffectiveVolume());
    m_player.set_speed(SpeedCodeOfMark(mark));
    SetPlaybackButtons(true);
}

void C_mirn_eye_player_exe_view::OnBackPlay() {
    PrepareNeighbour(false);
    m_player.play(PlayState::Backward);
    PrepareNeighbour(false);
    const int mark = SnapSpeedMark(m_pSpeedSlider->GetPosition());
    m_pSpeedSlider->SetPosition(mark);
    m_player.set_speed(SpeedCodeOfMark(mark));
    SetPlaybackButtons(true);
}

void C_mirn_eye_player_exe_view::OnPause() {
    m_player.pause();
    SetPlaybackButtons(false);
}

void C_mirn_eye_player_exe_view::OnFirst() {
    m_player.pause();
    m_player.play(PlayState::First);
    SetPlaybackButtons(false);
}

void C_mirn_eye_player_exe_view::OnLast() {
    // A record cut short ends at its last whole picture, before the file's own last one.
    if (CheckCutShort()) {
        m_player.pause();
        m_player.seek_picture(m_nPositionCount - 1);
        SetPlaybackButtons(false);
        return;
    }
    m_player.play(PlayState::Last);
    SetPlaybackButtons(false);
}

void C_mirn_eye_player_exe_view::OnBackStep() {
    m_player.play(PlayState::StepBackward);
    SetPlaybackButtons(false);
}

void C_mirn_eye_player_exe_view::OnPlayStep() {
    m_player.play(PlayState::StepForward);
    SetPlaybackButtons(false);
}

}  // namespace kov
