/*
 * Carries the recorder's settings between SETUP.DOZ, the dialog's members and its controls.
 * Opening looks for the card, fills the lists, reads the file into m_setup and shows it, or shows
 * defaults when no file was read. After that a slider and its edit follow each other through m_nX,
 * m_nY and m_nZ, with signals blocked so that one update does not set off the other. OnApply
 * collects the controls into m_setup and closes the dialog only when the file was written and the
 * edits are valid.
 */
#include "features/device/setup_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSlider>

#include "features/device/device_drive.h"
#include "features/device/device_message.h"
#include "text/text_table.h"
#include "ui/controls/dlg_item.h"

namespace kov {

namespace {

constexpr int kEditMin = 0;
constexpr int kEditMax = 5;
// Slider position = edit value + offset.
constexpr int kOffsetXY = 4;
// The offsets map 0-5 onto the slider ranges set in OnInitDialog: 5 is position 9 on X and Y, and
// 11 on Z. The record holds the position, not the edit value.
constexpr int kOffsetZ = 6;

// The radio index a group shows: the id of its checked button, -1 when none is checked.
int checked_index(const QButtonGroup* group) { return group->checkedId(); }

void check_index(QButtonGroup* group, int index) {
    QAbstractButton* button = group->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // No such button: show none checked.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is off
    // during this loop.
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

CSetupDlg::CSetupDlg(QWidget* parent) : QDialog(parent), m_clock(CurrentLocalTime) {
    BuildControls();
    ApplySkin();
    OnInitDialog();
}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::OnInitDialog() {
    using namespace setup_idc;
    // Controls that the recorder no longer uses stay in the dialog, hidden.
    for (int id : {kGpsLogButton, kGpsLogLabel, kGpsLogOn, kGpsLogOff, kGpsLogLine}) {
        if (QWidget* w = GetDlgItem(this, id)) w->setVisible(false);
    }

    m_strDrive = FindDeviceDrive();
    // Must come before ShowSetup, which checks the record's values against the lists' item counts.
    FillChoiceLists();

    // A new slider stands at 0, below its range, so setRange moves it and runs OnSliderMoved while
    // no radio button is checked yet. The passing member values (-1 for the radios) do no harm,
    // because ShowSetup or ShowDefaults sets them afterwards.
    m_pSliderX->setRange(4, 9);
    m_pSliderY->setRange(4, 9);
    m_pSliderZ->setRange(6, 11);

    const QString path =
        m_strDrive.isEmpty() ? QString()
                             : QString::fromStdString(CardPath(m_strDrive.toStdString(),
                                                               kSetupFileName));
    m_bSetupRead = !path.isEmpty() && QFileInfo(path).isFile() &&
                   ReadSetupFile(QFile::encodeName(path).toStdString(), &m_setup);
    if (m_bSetupRead) {
        ShowSetup();
    } else {
        ShowDefaults();
    }
    // Brings the edits and radio buttons up to date with the sliders and members.
    OnHScroll();
}

void CSetupDlg::FillChoiceLists() {
    m_pResolution->clear();
    for (const char* c : kResolutionChoices) m_pResolution->addItem(QString::fromLatin1(c));
    m_pQuality->clear();
    for (const LangText& t : {lang::VERY_LOW, lang::LOW, lang::NORMAL, lang::HIGH, lang::VERY_HIGH})
        m_pQuality->addItem(GetLangText(t));
    m_pFrameRate->clear();
    for (const char* c : kFrameRateChoices) m_pFrameRate->addItem(QString::fromLatin1(c));
    m_pBackupFile->clear();
    for (const char* c : kBackupFileChoices) m_pBackupFile->addItem(QString::fromLatin1(c));
}

void CSetupDlg::ShowSetup() {
    // Index 0 is the ON button, so a set switch gives 0. Video output runs the other way: NTSC is
    // the first button and the switch means PAL.
    m_nEventAlarm = m_setup.Switch(kSwitchEventAlarm) ? 0 : 1;
    m_nButtonSound = m_setup.Switch(kSwitchButtonSound) ? 0 : 1;
    m_nAudio = m_setup.Switch(kSwitchAudio) ? 0 : 1;
    m_nVideoOut = m_setup.Switch(kSwitchPal) ? 1 : 0;

    // A value outside a list shows as no selection (-1).
    const int resolution = m_setup.Resolution();
    m_pResolution->setCurrentIndex(resolution < m_pResolution->count() ? resolution : -1);
    const int quality = m_setup.Quality();
    m_pQuality->setCurrentIndex(quality >= 1 && quality <= 5 ? quality - 1 : -1);
    m_pFrameRate->setCurrentIndex(m_pFrameRate->findText(QString::number(m_setup.FrameRate()),
                                                         Qt::MatchExactly));
    // The record holds the 1-based place in the list, not the number shown: "20" is index 3 and is
    // stored as 4.
    const int backup = m_setup.backup;
    m_pBackupFile->setCurrentIndex(backup >= 1 && backup <= m_pBackupFile->count() ? backup - 1
                                                                                   : -1);
    // Unblocked, setValue would run OnSliderMoved, whose TakeRadios would replace the members just
    // set with what the radios still show. The sliders also clamp: a stored x of 12 shows as 9,
    // and Apply then writes 9.
    const QSignalBlocker bx(m_pSliderX), by(m_pSliderY), bz(m_pSliderZ);
    m_pSliderX->setValue(m_setup.x);
    m_pSliderY->setValue(m_setup.y);
    m_pSliderZ->setValue(m_setup.z);
}

void CSetupDlg::ShowDefaults() {
    m_setup.SetSwitch(kSwitchPal, false);
    m_nEventAlarm = m_nButtonSound = m_nAudio = m_nVideoOut = 0;
    m_pResolution->setCurrentIndex(0);
    m_pQuality->setCurrentIndex(4);
    m_pFrameRate->setCurrentIndex(3);
    m_pBackupFile->setCurrentIndex(2);
    const QSignalBlocker bx(m_pSliderX), by(m_pSliderY), bz(m_pSliderZ);
    m_pSliderX->setValue(5);
    m_pSliderY->setValue(5);
    m_pSliderZ->setValue(7);
}

void CSetupDlg::OnHScroll() {
    m_nX = m_pSliderX->value() - kOffsetXY;
    m_nY = m_pSliderY->value() - kOffsetXY;
    m_nZ = m_pSliderZ->value() - kOffsetZ;
    UpdateData(false);
}

void CSetupDlg::OnEditChange(int edit_id) {
    // Validates the three edits in turn, not just the changed one, so a wrong value in another
    // edit also keeps this slider where it is.
    if (!UpdateData(true)) return;
    QSlider* slider = nullptr;
    int position = 0;
    switch (edit_id) {
    case setup_idc::kEditX: slider = m_pSliderX; position = m_nX + kOffsetXY; break;
    case setup_idc::kEditY: slider = m_pSliderY; position = m_nY + kOffsetXY; break;
    case setup_idc::kEditZ: slider = m_pSliderZ; position = m_nZ + kOffsetZ; break;
    default: return;
    }
    // Otherwise the slider would write the number back into the edit while the user types, turning
    // "+3" into "3".
    const QSignalBlocker block(slider);
    slider->setValue(position);
    slider->update();
}

bool CSetupDlg::TakeEdit(QLineEdit* edit, int* value) {
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    const QString text = edit->text();
    bool ok = integer.match(text).hasMatch();
    // The pattern lets any number of digits through, so toInt can still fail on overflow:
    // "99999999999" gets the integer message, while "-1" gets the range message.
    const int v = ok ? text.trimmed().toInt(&ok) : 0;
    QString message;
    if (!ok) {
        message = GetLangText(lang::ENTER_INTEGER);
    } else if (v < kEditMin || v > kEditMax) {
        message = GetLangText(lang::ENTER_INTEGER_RANGE)
                      .arg(kEditMin)
                      .arg(kEditMax);
    }
    if (!message.isEmpty()) {
        DeviceMessageBox(this, message, MsgIcon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    *value = v;
    return true;
}

void CSetupDlg::TakeRadios() {
    m_nEventAlarm = checked_index(m_pAlarmGroup);
    m_nButtonSound = checked_index(m_pButtonSoundGroup);
    m_nAudio = checked_index(m_pAudioGroup);
    m_nVideoOut = checked_index(m_pVideoOutGroup);
}

void CSetupDlg::OnSliderMoved() {
    // The radio buttons the user set stay as they are: moving a slider puts every member
    // value back into the controls.
    TakeRadios();
    OnHScroll();
}

bool CSetupDlg::UpdateData(bool save_and_validate) {
    if (save_and_validate) {
        // The radios are read before the edits, so OnApply has their current state even when an
        // edit is refused. The first bad edit ends the chain, which limits it to one message and
        // leaves the later values as they were.
        TakeRadios();
        return TakeEdit(m_pEditX, &m_nX) && TakeEdit(m_pEditY, &m_nY) &&
               TakeEdit(m_pEditZ, &m_nZ);
    }
    // Putting values into the edits is not an edit by the user.
    const QSignalBlocker bx(m_pEditX), by(m_pEditY), bz(m_pEditZ);
    m_pEditX->setText(QString::number(m_nX));
    m_pEditY->setText(QString::number(m_nY));
    m_pEditZ->setText(QString::number(m_nZ));
    check_index(m_pAlarmGroup, m_nEventAlarm);
    check_index(m_pButtonSoundGroup, m_nButtonSound);
    check_index(m_pAudioGroup, m_nAudio);
    check_index(m_pVideoOutGroup, m_nVideoOut);
    return true;
}

DeviceResult CSetupDlg::OnApply() {
    UpdateData(true);  // a failed edit has shown its message; the sliders are stored anyway

    // With nothing selected (-1), the resolution is stored as 1, the quality as 5, the frame rate
    // as 0 and the backup choice as 1.
    m_setup.SetResolution(m_pResolution->currentIndex() == 0 ? 0 : 1);
    const int quality = m_pQuality->currentIndex();
    m_setup.SetQuality(quality >= 0 && quality <= 3 ? quality + 1 : 5);
    m_setup.SetFrameRate(m_pFrameRate->currentIndex() >= 0 ? m_pFrameRate->currentText().toInt()
                                                           : 0);
    m_setup.x = uint8_t(m_pSliderX->value());
    m_setup.y = uint8_t(m_pSliderY->value());
    m_setup.z = uint8_t(m_pSliderZ->value());
    const int backup = m_pBackupFile->currentIndex();
    m_setup.backup = uint8_t(backup >= 0 ? backup + 1 : 1);
    m_setup.SetSwitch(kSwitchEventAlarm, m_nEventAlarm == 0);
    m_setup.SetSwitch(kSwitchButtonSound, m_nButtonSound == 0);
    m_setup.SetSwitch(kSwitchAudio, m_nAudio == 0);
    m_setup.SetSwitch(kSwitchPal, m_nVideoOut == 1);

    const DeviceResult result = WriteSetupFile();
    if (result.outcome != DeviceOutcome::Written) return result;
    // The file is already written here; a bad edit only keeps the dialog open and shows its
    // message again.
    if (UpdateData(true)) accept();
    return result;
}

bool CSetupDlg::PreTranslateMessage(QEvent* event) {
    // Enter never reaches the buttons or the dialog, so it cannot press Apply.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool CSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    // Popups (an open combo list) are windows of their own and keep their keys.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this && PreTranslateMessage(event)) return true;
    return QDialog::eventFilter(watched, event);
}

// The event filter sits on the child widgets only, so keys sent to the dialog itself are checked
// here.
void CSetupDlg::keyPressEvent(QKeyEvent* event) {
    if (PreTranslateMessage(event)) return;
    QDialog::keyPressEvent(event);
}

}  // namespace kov
