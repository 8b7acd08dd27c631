#pragma once
// The backup's jobs as workers of the progress dialog: the record copy and the AVI conversion
// over the dialog's source list and destination folder. Each sets the dialog's caption for
// every file, reports with WM_PROGRESS_SAVE, stops between files when asked, puts the saved
// folder back as the current folder and ends with WM_PROGRESS_DONE. The outcomes land in the
// caller's vector, to be read once the dialog has closed (it joins its worker first).
#include <QString>

#include <vector>

#include "features/output/backup_job.h"
#include "features/output/progress_dlg.h"
#include "text/text_table.h"

namespace kov {

// The dialog's side of a job: the caption per file, the bar, and the user's stop.
BackupHooks DialogHooks(CProgressDlg& dlg, const LangText& caption_key);

CProgressDlg::Worker MakeCopyWorker(std::vector<BackupOutcome>* outcomes);
CProgressDlg::Worker MakeAviWorker(std::vector<BackupOutcome>* outcomes);

// What the user is told after a backup: the records not written with their reasons; empty when
// everything was written (records left out because the user stopped the job are not listed).
QString BackupFailureText(const std::vector<BackupOutcome>& outcomes);

}  // namespace kov
