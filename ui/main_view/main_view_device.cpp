/*
 * The handler here does nothing and leaves the view unchanged.
 */
#include "ui/main_view/main_view.h"

namespace kov {

void C_mirn_eye_player_exe_view::OnSetup() {}

}  // namespace kov
