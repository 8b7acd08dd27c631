/*
 * These three command handlers do nothing and leave the view unchanged.
 */
#include "ui/main_view/main_view.h"

namespace kov {

void C_mirn_eye_player_exe_view::OnCapture() {}
void C_mirn_eye_player_exe_view::OnPrint() {}
void C_mirn_eye_player_exe_view::OnBackup() {}

}  // namespace kov
