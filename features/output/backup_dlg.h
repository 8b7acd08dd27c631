// The backup dialog (764): one record of the record file list, or all of them, and the kind of
// backup: a data backup (copies) or an AVI backup.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kov {

inline constexpr int IDD_BACKUP = 764;
inline constexpr int IDC_BACKUP_GROUP = 857;
inline constexpr int IDC_BACKUP_COMBO = 855;
inline constexpr int IDC_BACKUP_DATA = 856;
inline constexpr int IDC_BACKUP_AVI = 5;
inline constexpr int IDC_BACKUP_CANCEL = 2;
inline constexpr int IDC_BACKUP_PROGRAM = 858;  // copy the program and its language file along

class CBackupDlg : public QDialog {
    Q_OBJECT
public:
    // `row_paths`: the path of every row of the record file list, in row order.
    explicit CBackupDlg(const QStringList& row_paths, QWidget* parent = nullptr);

    // After OK: the chosen record's path, empty for all files; 0 data backup, 1 AVI backup.
    QString m_strChosenFile;
    int m_nBackupKind = 0;
    // The data backup also copies this program and its language file (off unless ticked: the
    // program copied off a Linux system seldom runs on another one).
    bool m_bCopyProgram = false;

    QComboBox* Combo() const { return m_pCombo; }
    QCheckBox* ProgramBox() const { return m_pProgram; }
    // The line that says what to do when Backup is pressed with nothing chosen.
    QLabel* Hint() const { return m_pHint; }

    // The paths to back up after OK: the chosen one, or every row for "All Files...".
    QStringList SourceList() const;

private:
    void OnBackup(int kind);
    void OnCancel();

    QStringList m_rowPaths;
    QGroupBox* m_pGroup = nullptr;
    QComboBox* m_pCombo = nullptr;
    QPushButton* m_pData = nullptr;
    QPushButton* m_pAvi = nullptr;
    QPushButton* m_pCancel = nullptr;
    QCheckBox* m_pProgram = nullptr;
    QLabel* m_pHint = nullptr;
};

}  // namespace kov
