/*
 * Tests the choice dialog of a backup and the progress dialog that runs its job. The first test
 * drives the choice dialog by its numbered buttons and reads back the fields that it leaves for
 * the caller. The others give a CProgressDlg its sources, its destination and a worker before
 * exec(), which returns once the job has reported its end. Only then do they read the outcomes
 * vector, which the worker fills through a pointer or reference and which therefore has to outlive
 * the dialog.
 */
#include "features/output/backup_dlg.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "features/output/avi_converter.h"
#include "features/output/backup_workers.h"
#include "platform/qt/posted_message.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/progress_ctrl_x.h"

namespace kov {
namespace {

using test::qs;

TEST(BackupDialog, TextsChoicesAndButtons) {
    const QStringList rows{QStringLiteral("/rec/CONT_261218_083000.doz"),
                           QStringLiteral("/rec/EVTs_261218_083100.doz")};
    {
        CBackupDlg dlg(rows);
        EXPECT_EQ(dlg.objectName(), "764");
        EXPECT_EQ(dlg.windowTitle(), "Data Backup");
        EXPECT_EQ(GetDlgItem<QGroupBox>(&dlg, 857)->title(), "Select record file");
        EXPECT_EQ(GetDlgItem<QPushButton>(&dlg, 856)->text(), "Backup");
        EXPECT_TRUE(GetDlgItem<QPushButton>(&dlg, 856)->isDefault());
        EXPECT_EQ(GetDlgItem<QPushButton>(&dlg, 5)->text(), "AVI Backup");
        EXPECT_EQ(GetDlgItem<QPushButton>(&dlg, 2)->text(), "Cancel");
        QComboBox* combo = GetDlgItem<QComboBox>(&dlg, 855);
        ASSERT_EQ(combo, dlg.Combo());
        // Two records make three rows. "All Files..." takes row 0, so record i sits at row i + 1
        // and rows[1] is found at index 2. The row shows the bare file name, while its item data
        // keeps the full path.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), "All Files...");
        EXPECT_EQ(combo->itemText(1), "CONT_261218_083000.doz");
        EXPECT_EQ(combo->itemData(2).toString(), rows[1]);
        EXPECT_EQ(combo->currentIndex(), -1);

        // Nothing chosen: Backup leaves the dialog open.
        dlg.show();
        GetDlgItem<QPushButton>(&dlg, 856)->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);

        combo->setCurrentIndex(2);
        GetDlgItem<QPushButton>(&dlg, 5)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Kind 1 is the AVI backup and kind 0 the plain copy. The chosen file comes back as a full
        // path, not as the name shown in the list.
        EXPECT_EQ(dlg.m_nBackupKind, 1);
        EXPECT_EQ(dlg.m_strChosenFile, rows[1]);
        EXPECT_EQ(dlg.SourceList(), QStringList{rows[1]});
    }
    {
        CBackupDlg dlg(rows);
        dlg.show();
        dlg.Combo()->setCurrentIndex(0);
        GetDlgItem<QPushButton>(&dlg, 856)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_nBackupKind, 0);
        // All Files leaves the chosen file empty; SourceList() then gives all the rows in their
        // order.
        EXPECT_TRUE(dlg.m_strChosenFile.isEmpty());
        EXPECT_EQ(dlg.SourceList(), rows);
    }
    {
        CBackupDlg dlg(rows);
        dlg.show();
        dlg.Combo()->setCurrentIndex(1);
        // A row is selected here on purpose: Cancel must not carry it over into m_strChosenFile.
        GetDlgItem<QPushButton>(&dlg, 2)->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(dlg.m_strChosenFile.isEmpty());
    }
    {
        // Without records the "All Files..." row is left out as well, so there is nothing to
        // choose.
        CBackupDlg empty{QStringList()};
        EXPECT_EQ(empty.Combo()->count(), 0);
    }
}

// The reports the dialog receives, with its caption at that moment.
class ReportLog : public QObject {
public:
    std::vector<std::string> lines;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (const PostedMessageEvent* m = asPostedMessage(e)) {
            auto* w = static_cast<QWidget*>(o);
            // wParam is the file's number counted from 1 and lParam the number of files, so the
            // first of four is logged as "1/4". The filter runs before the dialog's own handler,
            // so the caption logged is the one set before this report is handled.
            if (m->msg() == WM_PROGRESS_SAVE)
                lines.push_back(std::to_string(m->wParam()) + "/" + std::to_string(m->lParam()) +
                                " " + w->windowTitle().toStdString());
            else if (m->msg() == WM_PROGRESS_DONE)
                lines.push_back("done");
        }
        // False passes the event on; the dialog still has to receive the reports to move its bar
        // and to close.
        return false;
    }
};

TEST(BackupDialog, CopyWorkerUnderTheProgressDialog) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("dst"));
    QStringList sources;
    for (const char* name : {"a.doz", "b.doz", "c.doz"}) {
        test::write_text_file(dir.file(name), std::string("record ") + name);
        sources << qs(dir.file(name));
    }
    // Never created, so that one failure follows three good copies. It still counts as a file in
    // the progress, hence "4/4" below.
    sources << qs(dir.file("missing.doz"));

    std::vector<BackupOutcome> outcomes;
    CProgressDlg dlg(0);
    dlg.m_sourceList = sources;
    dlg.m_destFolder = qs(dir.file("dst"));
    dlg.m_savedFolder = QDir::currentPath();
    dlg.SetWorker(MakeCopyWorker(&outcomes));
    ReportLog log;
    dlg.installEventFilter(&log);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);

    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "1/4 Copying Files...(a.doz)", "2/4 Copying Files...(b.doz)",
                             "3/4 Copying Files...(c.doz)", "4/4 Copying Files...(missing.doz)",
                             "done"}));
    // The fourth of four files puts the bar at 100, although that file failed.
    EXPECT_EQ(dlg.ProgressBar()->GetPos(), 100);
    // A printf format: %d takes the percentage and %% prints one percent sign, as in "Saving
    // 100%...".
    EXPECT_EQ(dlg.ProgressBar()->GetTextFormat(), "Saving %d%%...");
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(test::read_text_file(dir.file("dst/b.doz")), "record b.doz");
    const QString failures = BackupFailureText(outcomes);
    EXPECT_TRUE(failures.startsWith("These records were not backed up:")) << failures.toStdString();
    EXPECT_TRUE(failures.contains("missing.doz: no such file")) << failures.toStdString();
    EXPECT_FALSE(failures.contains("a.doz"));
}

TEST(BackupDialog, EscapeStopsTheConversionAfterTheCurrentFile) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("dst"));
    SynthOptions o;
    o.seconds = 10;
    QStringList sources;
    for (int i = 0; i < 5; ++i) sources << qs(test::make_record(dir, o, "r" + std::to_string(i) + ".doz"));

    std::vector<BackupOutcome> outcomes;
    CProgressDlg dlg(0);
    dlg.m_sourceList = sources;
    dlg.m_destFolder = qs(dir.file("dst"));
    // The job as the AVI worker runs it, except that the second file waits until the user's
    // Esc has reached the dialog: however slow the event loop, Esc comes during that file.
    dlg.SetWorker([&outcomes](CProgressDlg& d) {
        BackupHooks hooks = DialogHooks(d, lang::AVI_CONVERT);
        // The dialog's own hook is kept and called first by the wrapper below. Without it the
        // caption would not change, and the Esc that waits for that caption would not be sent.
        auto caption = hooks.on_file;
        int files = 0;
        hooks.on_file = [&, caption](const std::string& name) {
            caption(name);
            if (++files < 2) return;
            // At most 6000 waits of 5 ms, about 30 seconds, so a lost Esc ends in failed checks
            // instead of a hang. Once the stop is requested the loop falls through at once.
            for (int i = 0; i < 6000 && !d.StopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        std::vector<std::string> paths;
        for (const QString& s : d.m_sourceList) paths.push_back(s.toStdString());
        outcomes = ConvertRecordsToAvi(paths, d.m_destFolder.toStdString(), hooks);
        // This worker stands in for the ready-made one, so it has to post the end itself; exec()
        // is waiting for it.
        d.Post(WM_PROGRESS_DONE, 0, 0);
    });
    // Esc as soon as the second file's caption is up.
    QObject::connect(&dlg, &QWidget::windowTitleChanged, &dlg, [&](const QString& t) {
        if (t != "AVI Converting...(r1.avi)") return;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns, while the worker is held in the hook of
        // the second file.
        QCoreApplication::sendEvent(&dlg, &esc);
    });
    // Esc only asks the job to stop. The dialog is still accepted, through the end that the worker
    // posts.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // Each source gets an outcome, also those not begun: two are done and three cancelled.
    ASSERT_EQ(outcomes.size(), 5u);
    // The file being converted when Esc came is finished; none after it is begun.
    EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error;
    EXPECT_TRUE(outcomes[1].ok) << outcomes[1].error;
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(outcomes[size_t(i)].cancelled) << i;
        EXPECT_FALSE(test::file_exists(dir.file("dst/r" + std::to_string(i) + ".avi"))) << i;
    }
    EXPECT_TRUE(BackupFailureText(outcomes).isEmpty());  // a stop the user asked for is no failure
    // Nothing half-written is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("dst")))
        EXPECT_EQ(e.path().extension(), ".avi") << e.path();
}

TEST(BackupDialog, AviFileThatCannotBeCreatedEndsTheJob) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    std::vector<BackupOutcome> outcomes;
    CProgressDlg dlg(0);
    dlg.m_sourceList = {qs(test::make_record(dir, o, "a.doz")), qs(test::make_record(dir, o, "b.doz"))};
    // This folder is never created, so the first output file already fails to open, and the
    // message names a.avi.
    dlg.m_destFolder = qs(dir.file("missing"));
    dlg.SetWorker(MakeAviWorker(&outcomes));
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);  // the dialog closes, it does not wait for Esc
    const QString text = BackupFailureText(outcomes);
    EXPECT_TRUE(text.contains(QStringLiteral("Error creating file - AVI. ") + qs(dir.file("missing/a.avi"))))
        << text.toStdString();
}

}  // namespace
}  // namespace kov
