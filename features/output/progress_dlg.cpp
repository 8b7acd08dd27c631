#include "features/output/progress_dlg.h"

#include <QKeyEvent>
#include <QShowEvent>

#include <cmath>
#include <exception>

#include "text/text_table.h"
#include "ui/controls/dialog_units.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/gdi_font.h"
#include "ui/controls/progress_ctrl_x.h"

namespace kov {

int ProgressPercent(quintptr done, qintptr total) {
    if (total <= 0) return 0;
    const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
    if (!(percent > 0.0)) return 0;
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

CProgressDlg::CProgressDlg(int mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_nMode(mode) {
    SetDlgCtrlID(this, IDD_PROGRESS);
    setModal(true);
    setFixedSize(MapDialogSize(272, 31));
    setFont(MakeFont(LogFont{QStringLiteral("MS Shell Dlg"), -11, FW_NORMAL}));
    m_pProgress = new CProgressCtrlX(this, IDC_PROGRESS);
    m_pProgress->setGeometry(MapDialogRect(7, 7, 258, 17));
    OnInitDialog();
}

CProgressDlg::~CProgressDlg() {
    m_stop = true;
    JoinWorker();
}

void CProgressDlg::OnInitDialog() {
    setWindowTitle(GetLangText(m_nMode == kProgressModeGSensor ? lang::LOADING_GSENSOR
                                                               : lang::AVI_CONVERT_DIALOG));
    m_font = MakeFont(LogFont{QStringLiteral("Arial"), 0, FW_BOLD});
    m_pProgress->SetFont(&m_font);
    m_pProgress->SetGradientColors(QColor::fromRgb(0xC0C0C0), QColor::fromRgb(0x808080));
    m_pProgress->SetBkColor(QColor::fromRgb(0xC0C0C0));
    // Dark text on the bar and beside it: white on the bar's light start was hard to read.
    m_pProgress->SetTextColor(QColor::fromRgb(0x101010), QColor::fromRgb(0x101010));
    m_pProgress->ModifyBarStyle(0, PBS_SHOW_PERCENT);
    m_pProgress->SetTextFormat(QStringLiteral("%d%%"));
    m_pProgress->SetBarMargins(4, 4, 4, 4);
    m_pProgress->SetStaticEdge(true);
    m_pProgress->SetRange(0, 100);
    m_pProgress->SetPos(0);
    m_pProgress->SetStep(1);
}

void CProgressDlg::SetWorker(Worker worker) { m_worker = std::move(worker); }

int CProgressDlg::exec() { return QDialog::exec(); }

void CProgressDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The window exists now: every report the worker posts from here on reaches it.
    if (!m_bStarted) {
        m_bStarted = true;
        StartWorker();
    }
}

void CProgressDlg::StartWorker() {
    if (!m_worker) {
        // Nothing to wait for: close as a finished job would.
        Post(WM_PROGRESS_DONE, 0, 0);
        return;
    }
    m_running = true;
    m_thread = std::thread([this] {
        try {
            m_worker(*this);
        } catch (const std::exception&) {
            // A failed job still ends the dialog; the job reports its own errors.
        } catch (...) {
        }
        if (!m_donePosted.load()) Post(WM_PROGRESS_DONE, 0, 0);
        m_running = false;
    });
}

void CProgressDlg::JoinWorker() {
    if (m_thread.joinable()) m_thread.join();
}

void CProgressDlg::Post(unsigned msg, quintptr wParam, qintptr lParam) {
    if (msg == WM_PROGRESS_DONE) m_donePosted = true;
    postMessage(this, msg, wParam, lParam);
}

bool CProgressDlg::event(QEvent* e) {
    if (const PostedMessageEvent* m = asPostedMessage(e)) {
        OnProgress(m->msg(), m->wParam(), m->lParam());
        return true;
    }
    return QDialog::event(e);
}

void CProgressDlg::OnProgress(unsigned msg, quintptr amount, qintptr total) {
    switch (msg) {
    case WM_PROGRESS_SAVE:
        m_pProgress->SetPos(ProgressPercent(amount, total));
        m_pProgress->SetTextFormat(QStringLiteral("Saving %d%%..."));
        m_pProgress->update();
        break;
    case WM_PROGRESS_LOAD:
        m_pProgress->SetPos(ProgressPercent(amount, total));
        m_pProgress->SetTextFormat(QStringLiteral("Loading %d%%..."));
        m_pProgress->StepIt();  // clamped at the upper end
        m_pProgress->update();
        break;
    case WM_PROGRESS_DONE:
        m_bDoneHandled = true;
        // The worker has posted its last report; it ends right after, so wait for it here and
        // no thread is left behind once the modal loop returns.
        JoinWorker();
        if (isVisible()) QDialog::done(QDialog::Accepted);
        break;
    default:
        break;
    }
}

void CProgressDlg::reject() {
    // Until the worker's done report has been handled here the job is not over, even when its
    // thread has just returned: its last reports are still on their way.
    if (m_bStarted && !m_bDoneHandled) {
        // The G-sensor loader fills the view's arrays: it cannot be cut short. Other jobs are
        // asked to stop after the current file; the dialog closes when the worker says done.
        if (m_nMode != kProgressModeGSensor) m_stop = true;
        return;
    }
    QDialog::reject();
}

}  // namespace kov
