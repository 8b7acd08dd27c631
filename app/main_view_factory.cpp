/*
 * Creates the main view for a frame, handing it the application's record folder, or an empty path
 * without an application instance.
 */
#include "app/main_view_factory.h"

#include "app/app.h"
#include "app/main_frame.h"
#include "app/main_view/main_view.h"

namespace kov {

QWidget* CreateMainView(CMainFrame* frame) {
    const auto* app = C_mirn_eye_player_exe_app::Instance();
    return new C_mirn_eye_player_exe_view(frame, app ? app->RecordFolder() : QString());
}

}  // namespace kov
