#include "app/main_view_factory.h"

#include "app/main_frame.h"
#include "ui/main_view/main_view.h"

namespace kov {

QWidget* CreateMainView(CMainFrame* frame) { return new C_mirn_eye_player_exe_view(frame); }

}  // namespace kov
