#include "features/output/progress_dlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/qt_events.h"
#include "ui/controls/progress_ctrl_x.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

// Waits on the worker side for the test to let go, with a bound so a broken dialog fails the
// test instead of hanging it.
bool wait_for(const std::atomic<bool>& flag) {
    for (int i = 0; i < 3000 && !flag.load(); ++i) std::this_thread::sleep_for(5ms);
    return flag.load();
}

void deliver(CProgressDlg& dlg) { QCoreApplication::sendPostedEvents(&dlg); }

void press_escape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

TEST(ProgressDlg, LooksAsTheTemplateSays) {
    CProgressDlg gsensor(kProgressModeGSensor);
    CProgressDlg backup(2);
    EXPECT_EQ(gsensor.objectName(), "707");
    EXPECT_EQ(gsensor.size(), QSize(408, 50));
    ASSERT_NE(gsensor.ProgressBar(), nullptr);
    EXPECT_EQ(gsensor.ProgressBar()->objectName(), "849");
    EXPECT_EQ(gsensor.ProgressBar()->geometry(), QRect(11, 11, 387, 28));
    EXPECT_EQ(gsensor.windowTitle(), " G-Sensor Value Loading...");
    EXPECT_EQ(backup.windowTitle(), " AVI Converting...");
    EXPECT_TRUE(gsensor.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(gsensor.windowFlags() & Qt::WindowStaysOnTopHint);
    CProgressCtrlX* bar = gsensor.ProgressBar();
    EXPECT_EQ(bar->GetLower(), 0);
    EXPECT_EQ(bar->GetUpper(), 100);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_TRUE(bar->GetBarStyle() & PBS_SHOW_PERCENT);
    EXPECT_EQ(bar->BarText(), "0%");
}

TEST(ProgressDlg, ReportsMoveTheBarAndSetItsText) {
    CProgressDlg dlg(kProgressModeGSensor);
    CProgressCtrlX* bar = dlg.ProgressBar();
    struct Case {
        unsigned msg;
        quintptr done;
        qintptr total;
        int pos;
        const char* text;
    };
    const Case cases[] = {
        {WM_PROGRESS_LOAD, 0, 100, 1, "Loading 1%..."},      // 0 plus one step
        {WM_PROGRESS_LOAD, 50, 200, 26, "Loading 26%..."},   // 25 plus one step
        {WM_PROGRESS_LOAD, 2, 3, 67, "Loading 67%..."},      // 66.67 truncated, plus one
        {WM_PROGRESS_LOAD, 100, 100, 100, "Loading 100%..."},  // never past 100
        {WM_PROGRESS_SAVE, 1, 3, 33, "Saving 33%..."},
        {WM_PROGRESS_SAVE, 7, 0, 0, "Saving 0%..."},         // no total: nothing done
        {WM_PROGRESS_SAVE, 9, -4, 0, "Saving 0%..."},
        {WM_PROGRESS_SAVE, 500, 100, 100, "Saving 100%..."},
    };
    for (const Case& c : cases) {
        dlg.Post(c.msg, c.done, c.total);
        deliver(dlg);
        EXPECT_EQ(bar->GetPos(), c.pos) << c.done << "/" << c.total;
        EXPECT_EQ(bar->BarText(), c.text) << c.done << "/" << c.total;
    }
}

TEST(ProgressDlg, ClosesWhenTheWorkerEndsHoweverItEnds) {
    // Done at once (before the event loop ran), without a done report, and by an exception.
    const CProgressDlg::Worker workers[] = {
        [](CProgressDlg& d) { d.Post(WM_PROGRESS_DONE, 0, 0); },
        [](CProgressDlg& d) { d.Post(WM_PROGRESS_LOAD, 1, 2); },
        [](CProgressDlg&) { throw std::runtime_error("job failed"); },
    };
    for (const auto& worker : workers) {
        CProgressDlg dlg(2);
        dlg.SetWorker(worker);
        // A bound in case the dialog never closes: the test fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        bool timed_out = false;
        QObject::connect(&guard, &QTimer::timeout, &dlg, [&] {
            timed_out = true;
            dlg.RequestStop();
            dlg.QDialog::done(QDialog::Rejected);
        });
        guard.start(20000);
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_FALSE(timed_out);
        EXPECT_FALSE(dlg.WorkerRunning());
    }
}

TEST(ProgressDlg, EscapeDoesNotCloseTheGSensorLoader) {
    CProgressDlg dlg(kProgressModeGSensor);
    std::atomic<bool> release{false};
    std::atomic<bool> released{false};
    dlg.SetWorker([&](CProgressDlg& d) {
        released = wait_for(release);
        d.Post(WM_PROGRESS_DONE, 0, 0);
    });
    bool visible_after_escape = false;
    bool stop_after_escape = true;
    QTimer::singleShot(50, &dlg, [&] {
        press_escape(&dlg);
        dlg.close();
        visible_after_escape = dlg.isVisible();
        stop_after_escape = dlg.StopRequested();
        release = true;
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(visible_after_escape);
    EXPECT_FALSE(stop_after_escape);
    EXPECT_TRUE(released);
}

TEST(ProgressDlg, EscapeAsksABackupToStopAndClosesWhenItHas) {
    CProgressDlg dlg(2);
    std::atomic<bool> saw_stop{false};
    std::atomic<bool> esc_pressed{false};
    dlg.SetWorker([&](CProgressDlg& d) {
        // Works "file by file" until asked to stop.
        for (int i = 0; i < 3000 && !d.StopRequested(); ++i) {
            d.Post(WM_PROGRESS_SAVE, static_cast<quintptr>(i % 100), 100);
            std::this_thread::sleep_for(5ms);
        }
        saw_stop = d.StopRequested();
        d.Post(WM_PROGRESS_DONE, 0, 0);
    });
    bool visible_after_escape = false;
    QTimer::singleShot(50, &dlg, [&] {
        press_escape(&dlg);
        esc_pressed = true;
        // The worker's done report can only be handled after this returns.
        visible_after_escape = dlg.isVisible();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(esc_pressed);
    EXPECT_TRUE(saw_stop);
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_TRUE(visible_after_escape);
}

TEST(ProgressDlg, EscapeAfterTheWorkerReturnedWaitsForItsDoneReport) {
    CProgressDlg dlg(2);
    dlg.SetWorker([](CProgressDlg& d) {
        d.Post(WM_PROGRESS_SAVE, 1, 2);
        d.Post(WM_PROGRESS_DONE, 0, 0);
    });
    dlg.show();
    // The thread has returned, its reports are still queued: the job is not over yet.
    for (int i = 0; i < 3000 && dlg.WorkerRunning(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(dlg.WorkerRunning());
    press_escape(&dlg);
    EXPECT_TRUE(dlg.isVisible());
    deliver(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ProgressBar()->GetPos(), 50);
}

TEST(ProgressDlg, TeardownStopsAndJoinsARunningWorker) {
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    {
        CProgressDlg dlg(2);
        dlg.SetWorker([&](CProgressDlg& d) {
            started = true;
            for (int i = 0; i < 3000 && !d.StopRequested(); ++i) {
                d.Post(WM_PROGRESS_SAVE, 1, 2);
                std::this_thread::sleep_for(5ms);
            }
            ended = true;
        });
        dlg.show();  // the worker starts once the window is shown
        ASSERT_TRUE(test::wait_until([&] { return started.load(); }));
    }
    // The dialog is gone: its worker ended before it, and its queued reports went with it.
    EXPECT_TRUE(ended);
    QCoreApplication::processEvents();
}

TEST(ProgressDlg, WithoutAWorkerClosesAtOnce) {
    CProgressDlg dlg(2);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace kov
