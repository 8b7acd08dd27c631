// Thousands of seeded random user operations on the main view: playback buttons, ADD, OPEN (with
// a chooser that answers at once), the check boxes, clicks and double clicks on rows, the three
// sliders, keys, the wheel and the timers. Each must return (a watchdog aborts the run when one
// hangs), and afterwards a record still plays. CAPTURE, PRINT, BACKUP and SETUP are left out:
// they open dialogs of their own, which their tests answer.
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "app/main_view/main_view_layout.h"
#include "engine/client_site.h"
#include "platform/qt/posted_message.h"
#include "tests/main_view/view_fixture.h"
#include "ui/controls/bitmap_slider.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

// Aborts the test program when one operation does not return within the bound: a hang would
// otherwise block the run until the test driver's own time-out, without saying which one.
class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::seconds bound) : bound_(bound), thread_([this] { Watch(); }) {}
    ~HangWatchdog() {
        done_ = true;
        thread_.join();
    }
    void Begin(int index, int kind) {
        kind_ = kind;
        index_ = index;
        since_ = std::chrono::steady_clock::now().time_since_epoch().count();
    }

private:
    void Watch() {
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto since = std::chrono::steady_clock::time_point(
                std::chrono::steady_clock::duration(since_.load()));
            if (since_.load() != 0 && std::chrono::steady_clock::now() - since > bound_) {
                std::fprintf(stderr, "operation %d (kind %d) did not return\n", index_.load(),
                             kind_.load());
                std::abort();
            }
        }
    }
    std::chrono::seconds bound_;
    std::atomic<bool> done_{false};
    std::atomic<int> index_{0}, kind_{0};
    std::atomic<std::chrono::steady_clock::rep> since_{0};
    std::thread thread_;
};

class GuiStressTest : public test::ViewTest {};

TEST_F(GuiStressTest, RandomOperationsAllReturnAndARecordStillPlays) {
    const std::string a = record(3, 0), b = record(2, 1, false), c = record(3, 2);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    test::MessageBoxWatcher boxes;
    auto view = make_view();
    std::mt19937 rng(20261221);
    view->SetFolderChooser([&](QWidget*, const QString&) {
        return rng() % 3 ? qs(dir_.path()) : QString();  // chosen, or cancelled
    });
    CRecordFileList* list = view->FileList();
    CVideoWnd* main = view->VideoWindow(0);
    const int buttons[] = {idc::kPlay, idc::kFirst, idc::kLast, idc::kPlayStep, idc::kBackPlay, idc::kPause, idc::kBackStep};
    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home,
                            Qt::Key_End,   Qt::Key_Up,   Qt::Key_Down,  Qt::Key_I,
                            Qt::Key_O,     Qt::Key_N,    Qt::Key_P,     Qt::Key_Return};
    HangWatchdog watchdog(std::chrono::seconds(20));
    const int kOperations = 5000;
    for (int i = 0; i < kOperations; ++i) {
        const int kind = int(rng() % 16);
        watchdog.Begin(i, kind);
        const int rows = list->rowCount();
        const int row = rows > 0 ? int(rng() % unsigned(rows)) : 0;
        switch (kind) {
        case 0: case 1: case 2: case 3:
            view->OnCommand(buttons[rng() % std::size(buttons)]);
            break;
        case 4:
            view->OnCommand(idc::kAdd);  // ADD
            break;
        case 5:
            view->OnCommand(idc::kOpen);  // OPEN
            break;
        case 6:
            if (rows > 0) list->setRowChecked(row, rng() % 2);
            else view->OnCommand(idc::kCheckAll);
            break;
        case 7:
            view->OnCommand(idc::kCheckAll);  // check all
            break;
        case 8:
            if (rows > 0) {
                QTreeWidgetItem* item = list->topLevelItem(row);
                const QPoint at = list->visualItemRect(item).center();
                if (rng() % 2) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                } else {
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
                }
            }
            break;
        case 9:
            view->OnMessage(WM_SLIDER_DRAG_END, idc::kPositionSlider,
                            qintptr(rng() % unsigned(view->Slider(idc::kPositionSlider)->GetRangeMax() + 2)));
            break;
        case 10:
            view->OnMessage(WM_SLIDER_DRAG_END, idc::kSpeedSlider, qintptr(rng() % 41));
            break;
        case 11:
            view->OnMessage(WM_SLIDER_DRAG_END, idc::kVolumeSlider, qintptr(rng() % 101));
            break;
        case 12:
            view->OnMessage(WM_HSCROLL, quintptr(rng() % 40) << 16,
                            reinterpret_cast<qintptr>(view->Slider(rng() % 2 ? idc::kPositionSlider : idc::kSpeedSlider)));
            break;
        case 13:
            QTest::keyClick(view.get(), keys[rng() % std::size(keys)]);
            break;
        case 14:
            view->OnMouseWheel(main->mapToGlobal(QPoint(int(rng() % 640), int(rng() % 480))),
                               rng() % 2 ? 120 : -120);
            break;
        default:
            view->OnTimer(rng() % 2 ? 1024 : 1027);
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (i % 100 == 99) test::settle(2);
    }
    watchdog.Begin(kOperations, -1);
    test::settle(5);

    // The operations played records (not only pressed buttons on an empty view).
    const uint64_t before = main->FramesRendered();
    EXPECT_GT(before, 20u);

    // Still a working player: a double click's load plays a record to its pictures.
    view->OnCommand(idc::kPause);
    view->PlayRecord(qs(a));
    EXPECT_TRUE(wait_until([&] { return main->FramesRendered() > before + 5; }));
    EXPECT_EQ(view->CurrentRecord(), qs(a));
    EXPECT_EQ(view->Player().get_state(), PlayState::Forward);
}

}  // namespace
}  // namespace kov
