// CAPTURE, PRINT and BACKUP.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "features/output/avi_converter.h"
#include "features/output/backup_dlg.h"
#include "features/output/backup_workers.h"
#include "features/output/progress_dlg.h"
#include "features/output/record_copy.h"
#include "text/text_table.h"
#include "ui/controls/path_text.h"
#include "app/main_view/main_view.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

namespace {

// The default capture name: the picture's recording time, in the user's pictures folder.
QString default_capture_path(const CalendarTime& t) {
    // The reported folder can be empty or not exist yet; the home folder then takes its place.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    // The width in %02d is a minimum, so a four-digit year prints whole: 7 March 2024, 09:05:02
    // becomes 20240307090502.jpg.
    return folder + u'/' +
           QString::asprintf("%02d%02d%02d%02d%02d%02d.jpg", int(t.year), int(t.month),
                             int(t.day), int(t.hour), int(t.minute), int(t.second));
}

void tell(QWidget* owner, const QString& text, const QStringList& paths = {}) {
    ShowPathMessage(owner, QMessageBox::Warning, GetLangText(lang::MESSAGE_TITLE), text, paths);
}

}  // namespace

void C_mirn_eye_player_exe_view::OnCapture() {
    const PlayState state = m_player.get_state();
    if (state == PlayState::Idle) return ShowNotice(GetLangText(lang::NOTHING_LOADED));
    OnPause();

    CalendarTime t = m_currentTime;
    if (t.year == 0) m_pVideoWnd[0]->GetFrameTime(&t);
    // The dialog does not ask about replacing: a capture never replaces a file, it takes the
    // next free numbered name.
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), default_capture_path(t),
        QStringLiteral("JPEG Files (*.jpg);;ALL Files (*.*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    const StillCapture still = m_pVideoWnd[0]->CaptureStill(path);
    if (!path.isEmpty() && !still.written && !still.error.isEmpty())
        tell(this, GetLangText(lang::CAPTURE_FAILED) + u'\n' + still.path + u'\n' + still.error,
             {still.path});
    // The name actually used: a taken name gets the next free number.
    if (still.written)
        ShowNotice(GetLangText(lang::CAPTURE_SAVED).arg(QFileInfo(still.path).fileName()),
                   still.path);

    m_player.play(state);
}

void C_mirn_eye_player_exe_view::OnPrint() {
    const PlayState state = m_player.get_state();
    if (state == PlayState::Idle) return ShowNotice(GetLangText(lang::NOTHING_LOADED));
    OnPause();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_pVideoWnd[0]->PrintFrame(0, m_startTime, m_currentTime, m_endTime);
    m_player.play(state);
}

void C_mirn_eye_player_exe_view::OnBackup() {
    // Without a file list the dialog simply gets no paths.
    CBackupDlg backup(m_pFileList ? m_pFileList->rowPaths() : QStringList(), this);
    if (backup.exec() != QDialog::Accepted) return;
    // Read before the folder dialog opens, since a system dialog may change the current folder.
    const QString saved = QDir::currentPath();
    const QString folder =
        QFileDialog::getExistingDirectory(this, GetLangText(lang::SELECT_FOLDER));
    // Cancelling here leaves nothing behind, because no file has been copied yet.
    if (folder.isEmpty()) return;

    CProgressDlg progress(0, this);
    progress.m_pMainView = this;
    progress.m_destFolder = folder;
    progress.m_savedFolder = saved;
    progress.m_sourceList = backup.SourceList();
    // The worker writes its results through a pointer to this vector, so it must stay alive until
    // exec() returns.
    std::vector<BackupOutcome> outcomes;
    // Kind 1 converts to AVI; any other kind copies the records as they are.
    if (backup.m_nBackupKind == 1) {
        progress.SetWorker(MakeAviWorker(&outcomes));
    } else {
        // The player and its texts go along when asked, never over a copy already there.
        if (backup.m_bCopyProgram) {
            const QString program = QCoreApplication::applicationFilePath();
            CopyFileIfAbsent(program.toStdString(), folder.toStdString(),
                             QFileInfo(program).fileName().toStdString());
            // The copy is always named kov_lang.ini, whatever the source file is called.
            CopyFileIfAbsent(DefaultLangFile().toStdString(), folder.toStdString(),
                             "kov_lang.ini");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        progress.SetWorker(MakeCopyWorker(&outcomes));
    }
    // Blocks until the progress dialog ends; only then are the outcomes read.
    progress.exec();

    const QString failures = BackupFailureText(outcomes);
    if (!failures.isEmpty()) tell(this, failures);
    const auto written = std::count_if(outcomes.begin(), outcomes.end(),
                                       [](const BackupOutcome& o) { return o.ok; });
    // A partly failed backup gives both messages: with 3 of 5 records written, the failures are
    // listed first and then the notice reports 3 and 5. If none was written, there is no notice.
    if (written > 0) {
        // The folder is filled in last on purpose: each arg() replaces the lowest marker left, so
        // a folder name containing %1 would otherwise catch a later value. The text shows a
        // shortened path, while the notice also receives the full one.
        ShowNotice(GetLangText(lang::BACKUP_DONE)
                       .arg(written)
                       .arg(outcomes.size())
                       .arg(ElidePathMiddle(folder, 48)),
                   folder);
    }
}

}  // namespace kov
