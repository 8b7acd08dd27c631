// The setup dialog (705): the recorder's settings read from SETUP.DOZ on its card, edited, and
// written back whole on Apply; with the three device command buttons (time, format, factory).
//
// The constructor builds the controls and opens the dialog (reads the card anew); DoModal shows
// it. The handlers are public so that kovtool can drive the same object without showing it.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "features/device/device_files.h"
#include "features/device/setup_file.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSlider;

namespace kov {

struct LangText;

// Dialog ids of dialog 705 (each control's objectName is its id).
namespace setup_idc {
inline constexpr int kDialog = 705;
inline constexpr int kApply = 1;
inline constexpr int kCancel = 2;
inline constexpr int kTimeSet = 3;
inline constexpr int kFormat = 6;
inline constexpr int kFactory = 7;
inline constexpr int kResolution = 817;
inline constexpr int kQuality = 819;
inline constexpr int kFrameRate = 821;
inline constexpr int kBackupFile = 837;
inline constexpr int kSliderX = 823;
inline constexpr int kSliderY = 826;
inline constexpr int kSliderZ = 825;
inline constexpr int kEditX = 838;
inline constexpr int kEditY = 839;
inline constexpr int kEditZ = 841;
inline constexpr int kAlarmOn = 827;
inline constexpr int kAlarmOff = 828;
inline constexpr int kButtonSoundOn = 829;
inline constexpr int kButtonSoundOff = 830;
inline constexpr int kAudioOn = 831;
inline constexpr int kAudioOff = 832;
inline constexpr int kNtsc = 834;
inline constexpr int kPal = 835;
inline constexpr int kGpsLogOn = 836;
inline constexpr int kGpsLogOff = 840;
inline constexpr int kGpsLogLabel = 867;
inline constexpr int kGpsLogButton = 1133;
inline constexpr int kGpsLogLine = 1134;
inline constexpr int kRecordOptionGroup = 858;
inline constexpr int kResolutionLabel = 859;
inline constexpr int kQualityLabel = 860;
inline constexpr int kFrameRateLabel = 861;
inline constexpr int kSensitivityGroup = 862;
inline constexpr int kEventAlarmLabel = 863;
inline constexpr int kButtonSoundLabel = 864;
inline constexpr int kAudioLabel = 865;
inline constexpr int kAvOutLabel = 866;
inline constexpr int kBackupFileLabel = 868;
}  // namespace setup_idc

// The fixed choice lists.
inline constexpr const char* kResolutionChoices[] = {"640x480"};
inline constexpr const char* kFrameRateChoices[] = {"5", "10", "15", "30"};
inline constexpr const char* kBackupFileChoices[] = {"1", "5", "10", "20", "30", "40", "48"};

// What a write command came to.
enum class DeviceOutcome { Written, Cancelled, NoCard, WriteFailed };
struct DeviceResult {
    DeviceOutcome outcome = DeviceOutcome::Cancelled;
    QString path;   // the file on the card
    QString error;  // why it could not be written
};

class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetupDlg(QWidget* parent = nullptr);
    ~CSetupDlg() override;

    int DoModal() { return exec(); }

    // Slider moved: the edits follow the sliders; every member value goes to the controls.
    void OnHScroll();
    // An edit changed: with valid values, the matching slider follows it.
    void OnEditChange(int edit_id);

    // The buttons. Apply (1) writes SETUP.DOZ and closes; the others keep the dialog open.
    DeviceResult OnApply();
    DeviceResult OnTimeSet();
    DeviceResult OnFormat();
    DeviceResult OnFactory();

    // Control values to members (true) with validation, or members to controls (false).
    // A failed validation shows its message, puts the focus on the edit and gives false.
    bool UpdateData(bool save_and_validate = true);

    // The setup record as read or last built, the card found when the dialog opened, and
    // whether a setup file was read from it.
    const SetupRecord& Setup() const { return m_setup; }
    const QString& Drive() const { return m_strDrive; }
    bool SetupFileRead() const { return m_bSetupRead; }

    // Member values (edit values 0-5; radio indexes 0 first button, 1 second).
    int EditX() const { return m_nX; }
    int EditY() const { return m_nY; }
    int EditZ() const { return m_nZ; }
    int EventAlarm() const { return m_nEventAlarm; }
    int ButtonSound() const { return m_nButtonSound; }
    int AudioRecording() const { return m_nAudio; }
    int VideoOutput() const { return m_nVideoOut; }

    // The clock of the time command (the computer's local time unless replaced).
    void SetClock(std::function<LocalTime()> clock) { m_clock = std::move(clock); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();  // setup_dlg_layout.cpp
    void ApplySkin();      // setup_dlg_layout.cpp
    void OnInitDialog();
    void FillChoiceLists();
    void ShowSetup();
    void ShowDefaults();
    // Asks the OK/Cancel question; true for OK.
    bool Confirm(const LangText& question);
    bool PreTranslateMessage(QEvent* event);
    bool TakeEdit(QLineEdit* edit, int* value);
    void TakeRadios();
    void OnSliderMoved();
    // Writes SETUP.DOZ from the record to the card; messages for no card and failures.
    DeviceResult WriteSetupFile();
    DeviceResult WriteCommandFile(const char* name, const uint8_t* data, std::size_t size);
    void ReportWriteFailure(const DeviceResult& result);

    SetupRecord m_setup;
    int m_nX = 0, m_nY = 0, m_nZ = 0;
    int m_nEventAlarm = 0, m_nButtonSound = 0, m_nAudio = 0, m_nVideoOut = 0;
    QString m_strDrive;
    bool m_bSetupRead = false;
    std::function<LocalTime()> m_clock;

    QComboBox* m_pResolution = nullptr;
    QComboBox* m_pQuality = nullptr;
    QComboBox* m_pFrameRate = nullptr;
    QComboBox* m_pBackupFile = nullptr;
    QSlider* m_pSliderX = nullptr;
    QSlider* m_pSliderY = nullptr;
    QSlider* m_pSliderZ = nullptr;
    QLineEdit* m_pEditX = nullptr;
    QLineEdit* m_pEditY = nullptr;
    QLineEdit* m_pEditZ = nullptr;
    QButtonGroup* m_pAlarmGroup = nullptr;
    QButtonGroup* m_pButtonSoundGroup = nullptr;
    QButtonGroup* m_pAudioGroup = nullptr;
    QButtonGroup* m_pVideoOutGroup = nullptr;
    QButtonGroup* m_pGpsLogGroup = nullptr;
};

}  // namespace kov
