// Which presses drag the borderless window: the bare skin only.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/main_frame.h"
#include "text/text_table.h"
#include "ui/widgets/mirn_chart.h"
#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "app/main_view/main_view.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;

class WindowDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both calls come before a test body builds its view, so the view starts with the virtual
        // sound device and with a language file path inside this test's own temporary directory.
        use_virtual_sound_device(true);
        SetLangFile(qs(dir_.file("kov_lang.ini")));
    }
    test::TempDir dir_;
};

// Only the skin itself drags the window: a press in the video windows or the chart stays there.
TEST_F(WindowDragTest, PressingInTheVideoWindowsOrTheChartDoesNotMoveTheWindow) {
    CMainFrame frame;
    auto* view = new C_mirn_eye_player_exe_view(nullptr, qs(dir_.path()));
    frame.SetView(view);
    frame.move(100, 50);
    frame.show();
    // Read after the move and the show, so the comparisons below use the place the frame really
    // took.
    const QPoint start = frame.pos();
    // Hands the event straight to the widget with no real pointer involved. Qt passes a mouse
    // event the widget ignores on to its parents, so a press these widgets let through could still
    // reach the view and the frame.
    auto send = [](QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    for (QWidget* w : {static_cast<QWidget*>(view->VideoWindow(0)),
                       static_cast<QWidget*>(view->VideoWindow(1)),
                       static_cast<QWidget*>(view->Chart())}) {
        send(w, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        // A move names no button of its own; the held left button is only in the buttons mask.
        // Going from (20, 20) to (60, 50) would shift a dragged frame by 40 and 30.
        send(w, QEvent::MouseMove, {60, 50}, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, {60, 50}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(frame.pos(), start) << w->objectName().toStdString();
        // The drag state is static and so outlives one widget's turn: checking it after each
        // release keeps a drag left open from spilling into the next widget.
        EXPECT_FALSE(CMainFrame::IsDragging());
    }
}

}  // namespace
}  // namespace kov
