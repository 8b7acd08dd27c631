#pragma once
// A main view over a folder of synthesized records, with helpers to load and play them and to
// answer the message boxes the view shows.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "text/text_table.h"
#include "app/main_view/main_view.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/video_wnd.h"

namespace kov::test {

// Answers every message box with OK and keeps its texts.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts_ << box->text();
                captions_ << box->windowTitle();
                icons_ << box->icon();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start(20);
    }
    const QStringList& texts() const { return texts_; }
    const QStringList& captions() const { return captions_; }
    QList<QMessageBox::Icon> icons() const { return icons_; }

private:
    QTimer timer_;
    QStringList texts_, captions_;
    QList<QMessageBox::Icon> icons_;
};

// Processes events for a while: lets posted reports and timers through.
inline void settle(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_virtual_sound_device(true);
        SetLangFile(qs(dir_.file("kov_lang.ini")));
    }
    // A short record: `seconds` seconds of 10 pictures each, starting at 08:30:00 plus `minute`.
    std::string record(int seconds, int minute = 0, bool gps = true) {
        SynthOptions o;
        o.seconds = seconds;
        o.fps = 10;
        o.gps = gps;
        o.start = CalendarTime{2026, 12, 0, 18, 8, static_cast<uint16_t>(30 + minute), 0, 0};
        return make_record(dir_, o);
    }
    std::unique_ptr<C_mirn_eye_player_exe_view> make_view() {
        auto view = std::make_unique<C_mirn_eye_player_exe_view>(nullptr, qs(dir_.path()));
        view->show();
        return view;
    }
    // Loads a record as the double click does and waits for its pictures in the main window.
    void play(C_mirn_eye_player_exe_view& view, const std::string& path) {
        CVideoWnd* main = view.VideoWindow(0);
        const uint64_t before = main->FramesRendered();
        view.PlayRecord(qs(path));
        ASSERT_TRUE(wait_until([&] { return main->FramesRendered() > before + 2; }))
            << "no picture reached the main window";
    }
    int row_of(C_mirn_eye_player_exe_view& view, const std::string& path) {
        return static_cast<int>(view.FileList()->rowPaths().indexOf(qs(path)));
    }

    TempDir dir_;
};

}  // namespace kov::test
