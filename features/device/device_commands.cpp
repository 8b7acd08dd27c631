// The writes of the setup dialog: SETUP.DOZ (Apply, factory setting) and the two command files
// (time setting, card format). Each looks for the card anew and reports what went wrong.
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QSignalBlocker>
#include <QSlider>

#include "features/device/device_drive.h"
#include "features/device/device_message.h"
#include "features/device/setup_dlg.h"
#include "text/text_table.h"

namespace kov {

namespace {

// The path as shown in messages; the write functions get the folder and the file name separately.
QString card_path(const QString& drive, const char* name) {
    return QString::fromStdString(CardPath(drive.toStdString(), name));
}

// Finds the card for a write; says so when there is none.
QString card_for_write(QWidget* owner, DeviceResult* result) {
    const QString drive = FindDeviceDrive();
    if (drive.isEmpty()) {
        // The user has been told by the time this returns, so a caller that gets an empty string
        // just hands the result back without another message.
        result->outcome = DeviceOutcome::NoCard;
        result->error = GetLangText(lang::CONNECT_KOV);
        DeviceMessageBox(owner, result->error, MsgIcon::Warning);
    }
    return drive;
}

}  // namespace

// Needs the path and the error already set in the result. Both are filled in by one arg() call, so
// a percent sign followed by a digit in the path is not taken for a placeholder.
void CSetupDlg::ReportWriteFailure(const DeviceResult& result) {
    DeviceMessageBox(this, GetLangText(lang::WRITE_FAILED).arg(result.path, result.error),
                     MsgIcon::Warning);
}

// Writes the settings as they stand in m_setup, not as the controls show them, so callers must
// bring the members up to date first. Success is reported only through the result, while failures
// have already been shown.
DeviceResult CSetupDlg::WriteSetupFile() {
    DeviceResult result;
    const QString drive = card_for_write(this, &result);
    if (drive.isEmpty()) return result;
    result.path = card_path(drive, kSetupFileName);
    const auto image = BuildSetupImage(m_setup);
    std::string error;
    // The folder goes in as the file system's own bytes, and the error text comes back in the
    // local 8-bit encoding.
    if (!ReplaceCardFile(QFile::encodeName(drive).toStdString(), kSetupFileName, kSetupTempName,
                         image.data(), image.size(), &error)) {
        result.outcome = DeviceOutcome::WriteFailed;
        result.error = QString::fromLocal8Bit(error.c_str());
        ReportWriteFailure(result);
        return result;
    }
    result.outcome = DeviceOutcome::Written;
    return result;
}

// The common part of the time and format commands. It shows its own failures and leaves the
// success message to the caller, since each command has a different one.
DeviceResult CSetupDlg::WriteCommandFile(const char* name, const uint8_t* data,
                                         std::size_t size) {
    DeviceResult result;
    const QString drive = card_for_write(this, &result);
    if (drive.isEmpty()) return result;
    result.path = card_path(drive, name);
    std::string error;
    if (!WriteCardFile(QFile::encodeName(drive).toStdString(), name, data, size, &error)) {
        result.outcome = DeviceOutcome::WriteFailed;
        result.error = QString::fromLocal8Bit(error.c_str());
        ReportWriteFailure(result);
        return result;
    }
    result.outcome = DeviceOutcome::Written;
    return result;
}

DeviceResult CSetupDlg::OnTimeSet() {
    // The time of the button press, not of the dialog's opening.
    const auto bytes = BuildTimeCommand(m_clock());
    const DeviceResult result = WriteCommandFile(kTimeFileName, bytes.data(), bytes.size());
    if (result.outcome == DeviceOutcome::Written)
        DeviceMessageBox(this, GetLangText(lang::TIMESET_OK), MsgIcon::Information);
    return result;
}

// Only OK counts as consent; any other answer is a no.
bool CSetupDlg::Confirm(const LangText& question) {
    return DeviceMessageBox(this, GetLangText(question), MsgIcon::Question, MsgButtons::OkCancel) ==
           IDOK;
}

DeviceResult CSetupDlg::OnFormat() {
    if (!Confirm(lang::FORMAT_CONFIRM)) return {};
    const auto bytes = BuildFormatCommand();
    const DeviceResult result = WriteCommandFile(kFormatFileName, bytes.data(), bytes.size());
    if (result.outcome == DeviceOutcome::Written)
        DeviceMessageBox(this, GetLangText(lang::FORMAT_OK), MsgIcon::Information);
    return result;
}

DeviceResult CSetupDlg::OnFactory() {
    DeviceResult result;
    if (!Confirm(lang::FACTORY_CONFIRM)) return result;
    // Takes over the controls before the factory values are set; done later, it would overwrite
    // them. Members not set below keep what the dialog held.
    UpdateData(true);

    m_setup.SetResolution(0);
    m_setup.SetQuality(5);
    m_setup.SetFrameRate(30);
    m_setup.backup = 3;
    m_setup.x = 5;
    m_setup.y = 5;
    m_setup.z = 7;
    m_setup.SetSwitch(kSwitchEventAlarm, true);
    m_setup.SetSwitch(kSwitchButtonSound, true);
    m_setup.SetSwitch(kSwitchAudio, true);
    ShowDefaults();  // the controls, and PAL off
    // The edits follow the sliders (1, 1, 1) before the members go to the controls.
    OnHScroll();

    // The members are written first and shown afterwards. The controls are refreshed even if the
    // write failed, so the dialog then holds factory values that the card does not have.
    result = WriteSetupFile();
    UpdateData(false);
    return result;
}

}  // namespace kov
