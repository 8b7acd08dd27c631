/*
 * Wraps the record copy and the AVI conversion as functions that the progress dialog runs on its
 * worker thread. Each worker takes its paths from the dialog, runs the job with hooks that turn
 * reports into queued messages, stores the outcomes, then restores the current folder and posts
 * the done message. The outcomes vector belongs to the caller and must outlive the worker.
 */
#include "features/output/backup_workers.h"

#include <QDir>
#include <QMetaObject>

#include "features/output/avi_converter.h"
#include "features/output/record_copy.h"
#include "text/text_table.h"

namespace kov {

namespace {

std::vector<std::string> paths_of(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(size_t(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// The current folder belongs to the whole process, not to this thread. An empty m_savedFolder
// leaves it as it is.
void finish(CProgressDlg& dlg) {
    if (!dlg.m_savedFolder.isEmpty()) QDir::setCurrent(dlg.m_savedFolder);
    dlg.Post(WM_PROGRESS_DONE, 0, 0);
}

// Drops trailing slashes, since the copy appends "/" and the name: "/media/card//" gives
// "/media/card", while a lone "/" stays.
std::string folder_of(const QString& folder) {
    std::string f = folder.toStdString();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

}  // namespace

// The hooks keep references to both arguments, so the dialog and the caption text must outlive
// them. on_copied stays unset, so the copy reports per record only.
BackupHooks DialogHooks(CProgressDlg& dlg, const LangText& caption_key) {
    BackupHooks hooks;
    hooks.on_file = [&dlg, &caption_key](const std::string& name) {
        const QString caption =
            QStringLiteral("%1(%2)").arg(GetLangText(caption_key), QString::fromStdString(name));
        // The window belongs to the user-interface thread.
        QMetaObject::invokeMethod(
            &dlg, [d = &dlg, caption] { d->setWindowTitle(caption); }, Qt::QueuedConnection);
    };
    hooks.on_progress = [&dlg](uint64_t done, int64_t total) {
        dlg.Post(WM_PROGRESS_SAVE, quintptr(done), qintptr(total));
    };
    hooks.stop_requested = [&dlg] { return dlg.StopRequested(); };
    return hooks;
}

CProgressDlg::Worker MakeCopyWorker(std::vector<BackupOutcome>* outcomes) {
    return [outcomes](CProgressDlg& dlg) {
        *outcomes = CopyRecords(paths_of(dlg.m_sourceList), folder_of(dlg.m_destFolder),
                                DialogHooks(dlg, lang::COPY_FILE));
        finish(dlg);
    };
}

CProgressDlg::Worker MakeAviWorker(std::vector<BackupOutcome>* outcomes) {
    return [outcomes](CProgressDlg& dlg) {
        *outcomes = ConvertRecordsToAvi(paths_of(dlg.m_sourceList), folder_of(dlg.m_destFolder),
                                        DialogHooks(dlg, lang::AVI_CONVERT));
        finish(dlg);
    };
}

// Each entry begins with a line break, so the heading can be put in front and an empty string
// means no failures.
QString BackupFailureText(const std::vector<BackupOutcome>& outcomes) {
    QString lines;
    for (const BackupOutcome& o : outcomes) {
        if (o.ok || o.cancelled) continue;
        lines += QStringLiteral("\n%1: %2").arg(QString::fromStdString(FileNameOf(o.source)),
                                                QString::fromStdString(o.error));
    }
    if (lines.isEmpty()) return {};
    return GetLangText(lang::BACKUP_FAILED) + lines;
}

}  // namespace kov
