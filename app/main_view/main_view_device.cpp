#include "features/device/device_drive.h"
#include "features/device/device_message.h"
#include "features/device/setup_dlg.h"
#include "text/text_table.h"
#include "app/main_view/main_view.h"

namespace kov {

void C_mirn_eye_player_exe_view::OnSetup() {
    if (!IsDevicePresent()) {
        DeviceMessageBox(this, GetLangText(lang::CONNECT_KOV), MsgIcon::Warning);
        return;
    }
    CSetupDlg dlg(this);
    dlg.DoModal();
}

}  // namespace kov
