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
    // Apply closes the dialog only once the card has taken the file.
    if (dlg.DoModal() == QDialog::Accepted)
        ShowNotice(GetLangText(lang::SETUP_APPLIED).arg(FindDeviceDrive()));
}

}  // namespace kov
