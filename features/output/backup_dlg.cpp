/*
 * Asks which records to back up and in what form, and keeps the answer for the caller; it copies
 * nothing itself. The constructor builds the controls by hand in dialog units, fills the list from
 * the given paths and ties the two backup buttons to OnBackup with a kind number. OnBackup stores
 * the choice and accepts the dialog, after which SourceList turns it into the paths to work on.
 */
#include "features/output/backup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "text/text_table.h"
#include "ui/controls/dark_dialog_style.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/gdi_font.h"

namespace kov {

CBackupDlg::CBackupDlg(const QStringList& row_paths, QWidget* parent)
    : QDialog(parent), m_rowPaths(row_paths) {
    SetDlgCtrlID(this, IDD_BACKUP);
    setModal(true);
    setFixedSize(MapDialogSize(238, 88));
    setFont(MakeFont(LogFont{QStringLiteral("MS Shell Dlg"), -11, FW_NORMAL}));

    m_pGroup = new QGroupBox(this);
    SetDlgCtrlID(m_pGroup, IDC_BACKUP_GROUP);
    m_pGroup->setGeometry(MapDialogRect(7, 4, 224, 32));
    m_pCombo = new QComboBox(this);
    SetDlgCtrlID(m_pCombo, IDC_BACKUP_COMBO);
    m_pCombo->setGeometry(MapDialogRect(14, 15, 210, 14));
    m_pProgram = new QCheckBox(this);
    SetDlgCtrlID(m_pProgram, IDC_BACKUP_PROGRAM);
    m_pProgram->setGeometry(MapDialogRect(9, 39, 222, 10));
    m_pProgram->setChecked(false);
    m_pHint = new QLabel(this);
    m_pHint->setObjectName(QStringLiteral("hint"));
    m_pHint->setGeometry(MapDialogRect(9, 51, 222, 10));
    m_pHint->setTextFormat(Qt::PlainText);
    m_pData = new QPushButton(this);
    SetDlgCtrlID(m_pData, IDC_BACKUP_DATA);
    m_pData->setGeometry(MapDialogRect(7, 66, 70, 16));
    m_pData->setDefault(true);
    m_pAvi = new QPushButton(this);
    SetDlgCtrlID(m_pAvi, IDC_BACKUP_AVI);
    m_pAvi->setGeometry(MapDialogRect(84, 66, 70, 16));
    m_pCancel = new QPushButton(this);
    SetDlgCtrlID(m_pCancel, IDC_BACKUP_CANCEL);
    m_pCancel->setGeometry(MapDialogRect(161, 66, 70, 16));

    // Opening: the texts, then the choice.
    setWindowTitle(GetLangText(lang::AVI_BACKUP));
    m_pGroup->setTitle(GetLangText(lang::SELECT_RECORDFILE));
    m_pData->setText(GetLangText(lang::CPDBACKUP));
    m_pAvi->setText(GetLangText(lang::AVIBACKUP));
    m_pCancel->setText(GetLangText(lang::CANCEL));
    m_pProgram->setText(GetLangText(lang::BACKUP_PROGRAM));
    m_pCombo->setPlaceholderText(GetLangText(m_rowPaths.isEmpty() ? lang::BACKUP_NO_RECORDS
                                                                  : lang::BACKUP_CHOOSE));
    // The skin's dark look, as the setup dialog has; buttons kept to their template size.
    setStyleSheet(QString::fromLatin1(kDarkDialogStyle) +
                  QStringLiteral("QPushButton { min-width: 0px; padding: 1px 4px; }"
                                 " QGroupBox { margin-top: 7px; padding: 0px; }"
                                 " QLabel#hint { color: #ffae2a; }"
                                 " QCheckBox { color: #cfd1d7; }"));
    if (!m_rowPaths.isEmpty()) {
        // Entry 0 stands for all records and carries no path. The entries after it show the file
        // name and keep the full path as item data, so "/a/b/r1.dat" is listed as "r1.dat".
        m_pCombo->addItem(GetLangText(lang::ALLFILE));
        for (const QString& path : m_rowPaths) {
            const int slash = path.lastIndexOf(u'/');
            if (slash < 0) break;
            m_pCombo->addItem(path.mid(slash + 1), path);
        }
    }
    // A combo box selects its first entry when one is added. Without this reset the placeholder
    // would stay hidden and a hasty click would back up every record.
    m_pCombo->setCurrentIndex(-1);

    // Kind 0 is the plain copy, kind 1 the conversion to AVI.
    connect(m_pData, &QPushButton::clicked, this, [this] { OnBackup(0); });
    connect(m_pAvi, &QPushButton::clicked, this, [this] { OnBackup(1); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CBackupDlg::OnBackup(int kind) {
    const int entry = m_pCombo->currentIndex();
    if (entry < 0) {
        // Nothing chosen: the dialog stays and says what to do.
        m_pHint->setText(GetLangText(m_rowPaths.isEmpty() ? lang::BACKUP_NO_RECORDS
                                                          : lang::BACKUP_CHOOSE));
        m_pCombo->setFocus();
        return;
    }
    // The tick for the program counts only with the plain copy; for AVI it is ignored. The three
    // members are set before accept(), because the caller reads them once the dialog has closed.
    m_bCopyProgram = kind == 0 && m_pProgram->isChecked();
    m_nBackupKind = kind;
    m_strChosenFile = entry == 0 ? QString() : m_pCombo->itemData(entry).toString();
    accept();
}

void CBackupDlg::OnCancel() {
    m_strChosenFile.clear();
    reject();
}

// With no single file chosen this gives the whole list, even after a cancel, so the caller must
// check the dialog's result first.
QStringList CBackupDlg::SourceList() const {
    if (!m_strChosenFile.isEmpty()) return {m_strChosenFile};
    return m_rowPaths;
}

}  // namespace kov
