// The small modal window that shows how far a long job is. The job runs on one worker thread
// and reports only through posted messages; the window starts the worker once it exists, so no
// report is lost and the window always closes when the worker ends.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/qt/posted_message.h"

namespace kov {

class CProgressCtrlX;

inline constexpr int IDD_PROGRESS = 707;
inline constexpr int IDC_PROGRESS = 849;

// Worker reports: done amount in wParam, total in lParam.
inline constexpr unsigned WM_PROGRESS_SAVE = WM_USER + 100;  // 1124, "Saving %d%%..."
inline constexpr unsigned WM_PROGRESS_DONE = WM_USER + 101;  // 1125, ends the dialog as with OK
inline constexpr unsigned WM_PROGRESS_LOAD = WM_USER + 102;  // 1126, "Loading %d%%...", then a step

// Mode of the G-sensor loader; every other mode is a backup or a conversion.
inline constexpr int kProgressModeGSensor = 1;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    // The worker runs on its own thread with the dialog as its only parameter. It reports with
    // Post() and ends with WM_PROGRESS_DONE; should it return without one, the dialog posts it.
    // A worker must never wait for the user-interface thread: the dialog joins it on teardown.
    using Worker = std::function<void(CProgressDlg&)>;

    explicit CProgressDlg(int mode, QWidget* parent = nullptr);
    ~CProgressDlg() override;  // asks the worker to stop and waits for it

    void SetWorker(Worker worker);

    // Runs the dialog modally; the worker starts once the window is shown.
    int exec() override;

    // Any thread: queues a report for the dialog and returns at once.
    void Post(unsigned msg, quintptr wParam, qintptr lParam);

    // True once the user asked a backup or conversion to stop (Esc) or the dialog is going away.
    // A worker checks it between files and ends early with WM_PROGRESS_DONE.
    bool StopRequested() const { return m_stop.load(); }
    void RequestStop() { m_stop = true; }

    // True while the worker thread runs.
    bool WorkerRunning() const { return m_running.load(); }

    int Mode() const { return m_nMode; }
    CProgressCtrlX* ProgressBar() const { return m_pProgress; }

    // Set by the caller before exec (backups and conversions).
    QStringList m_sourceList;
    QString m_destFolder;
    QString m_savedFolder;
    // The caller's view; opaque here, the caller's worker knows its type.
    void* m_pMainView = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;  // Esc and the window's close

private:
    void OnInitDialog();
    void StartWorker();
    void JoinWorker();
    void OnProgress(unsigned msg, quintptr amount, qintptr total);

    int m_nMode;
    CProgressCtrlX* m_pProgress = nullptr;
    QFont m_font;
    Worker m_worker;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_donePosted{false};
    bool m_bStarted = false;
    bool m_bDoneHandled = false;
};

// The bar position for `done` of `total`: done / total x 100 in floating point, truncated, kept
// within 0..100 (a total of 0 or less counts as nothing done).
int ProgressPercent(quintptr done, qintptr total);

}  // namespace kov
