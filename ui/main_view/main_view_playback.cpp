/*
 * The playback command handlers here have empty bodies, so calling them changes neither the player
 * nor the view.
 */
#include "ui/main_view/main_view.h"

namespace kov {

void C_mirn_eye_player_exe_view::OnPlay() {}
void C_mirn_eye_player_exe_view::OnBackPlay() {}
void C_mirn_eye_player_exe_view::OnPause() {}
void C_mirn_eye_player_exe_view::OnFirst() {}
void C_mirn_eye_player_exe_view::OnLast() {}
void C_mirn_eye_player_exe_view::OnBackStep() {}
void C_mirn_eye_player_exe_view::OnPlayStep() {}

}  // namespace kov
