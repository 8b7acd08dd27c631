// CAPTURE, PRINT and BACKUP of the main view, with their dialogs answered as a user would.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "features/output/backup_dlg.h"
#include "features/output/progress_dlg.h"
#include "platform/qt/locale_format.h"
#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"
#include "text/text_table.h"
#include "ui/controls/dlg_item.h"
#include "app/main_view/main_view.h"
#include "app/main_view/main_view_layout.h"
#include "ui/widgets/notice_bar.h"
#include "ui/widgets/video_wnd.h"

namespace kov {
namespace {

using test::qs;
using test::wait_until;

// Answers the modal windows that come up, one step each, in order; a window nobody expected
// is closed and counted, so that a test never hangs on it. Progress dialogs are left alone.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    // Looks for a modal window every 20 ms. OnCommand() blocks inside the dialog it opens, so the
    // answers have to come from a timer that fires in that dialog's event loop. The script must
    // therefore exist before the command is given.
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    int unexpected = 0;
    // The texts of unexpected message boxes, joined, so that a failed check can print what the
    // program complained about.
    QString unexpected_text;
    // True when each step has been taken. False after a command means that an expected window did
    // not come up.
    bool done() const { return steps_.empty(); }

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        // A window stays active over many ticks, but must use up only one step, so the one seen
        // last is skipped. last_ is only compared, never followed, as the window may be gone by
        // then.
        if (!w || w == last_) return;
        last_ = w;
        // The progress dialog closes by itself when its job ends (and may be gone before a
        // look finds it).
        if (qobject_cast<CProgressDlg*>(w)) return;
        if (steps_.empty()) {
            ++unexpected;
            if (auto* box = qobject_cast<QMessageBox*>(w)) unexpected_text += box->text();
            // Rejecting the dialog ends its exec(), so the command under test returns and the test
            // can fail by its count.
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        // The step leaves the queue before it runs. If it enters an event loop of its own, Poll()
        // can run again inside it and has to find the next step at the front, not this one.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(w);
    }
    std::deque<Step> steps_;
    QTimer timer_;
    QWidget* last_ = nullptr;
};

// Types a path into a file dialog's name field and presses its accept button.
void answer(QWidget* w, const std::string& path) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    // This is the object name that Qt's own file dialog gives its name field. A native dialog has
    // no such child, so the test needs the Qt one.
    auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(qs(path));
    // accept() is a protected slot of QFileDialog, so it is called by name through the
    // meta-object.
    QMetaObject::invokeMethod(fd, "accept");
}

class OutputCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_virtual_sound_device(true);
        set_system_locale_override(QLocale(QLocale::English, QLocale::UnitedStates));
        SetLangFile(qs(dir.file("kov_lang.ini")));
        records = dir.file("records");
        std::filesystem::create_directories(records);
        SynthOptions o;
        o.seconds = 2;
        first = test::make_record(dir, o, "records/CONT_261218_083000.doz");
        o.start.minute = 31;
        second = test::make_record(dir, o, "records/CONT_261218_083100.doz");
        view = std::make_unique<C_mirn_eye_player_exe_view>(nullptr, qs(records));
        view->show();
    }
    void TearDown() override {
        view.reset();
        clear_system_locale_override();
    }
    // A record opened for playback, its first picture in the main window, paused there.
    void loadFirstPicture() {
        OpenParams params = C_mirn_eye_player_exe_view::MakeOpenParams(qs(first), view.get());
        CClientSite& player = view->Player();
        player.pause();
        player.close(true);
        ASSERT_TRUE(player.open(&params, &C_mirn_eye_player_exe_view::PlaybackRenderCallback,
                                view.get(), false));
        const uint64_t before = view->VideoWindow(0)->FramesRendered();
        player.play(PlayState::First);
        ASSERT_TRUE(wait_until([&] { return view->VideoWindow(0)->FramesRendered() > before; }));
        ASSERT_NE(player.get_state(), PlayState::Idle);
    }

    // Declared before the view and so destroyed after it; the folder outlives the view that reads
    // from it.
    test::TempDir dir;
    std::string records, first, second;
    std::unique_ptr<C_mirn_eye_player_exe_view> view;
};

// With nothing loaded no dialog opens, and a short notice says what to do first.
TEST_F(OutputCommandsTest, CaptureAndPrintWithNothingLoadedSaySoWithoutADialog) {
    // With no steps, any dialog that opens is closed and counted, which the last check turns into
    // a failure.
    ModalScript script({});
    for (int id : {idc::kCapture, idc::kPrint}) {
        view->OnCommand(id);
        QCoreApplication::processEvents();
        ASSERT_NE(view->Notice(), nullptr) << id;
        EXPECT_TRUE(view->Notice()->isVisible()) << id;
        EXPECT_EQ(view->Notice()->FullText(),
                  "Nothing is loaded for playback: double-click a record first.");
    }
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(OutputCommandsTest, CaptureAsksForANameAndSavesThePicture) {
    loadFirstPicture();
    const PlayState state = view->Player().get_state();
    const QString chosen = qs(dir.file("shot.jpg"));
    {
        QString offered;
        ModalScript script({[&](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr);
            offered = fd->selectedFiles().value(0);
            answer(fd, chosen.toStdString());
        }});
        view->OnCommand(idc::kCapture);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(script.unexpected, 0);
        // The record time's name, in a folder of the user's.
        EXPECT_TRUE(offered.endsWith("/20261218083000.jpg")) << offered.toStdString();
        const QImage img(chosen);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(640, 480));
        EXPECT_EQ(view->Player().get_state(), state);  // playback goes on as it was
    }
    {
        // A cancelled dialog writes nothing and says nothing.
        ModalScript cancel({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
        view->OnCommand(idc::kCapture);
        EXPECT_TRUE(cancel.done());
        EXPECT_EQ(cancel.unexpected, 0);
        EXPECT_FALSE(test::file_exists(dir.file("shot_000.jpg")));
    }
    {
        // The name taken: the next free one is used, and the notice names that one.
        ModalScript again({[&](QWidget* w) { answer(w, chosen.toStdString()); }});
        view->OnCommand(idc::kCapture);
        EXPECT_TRUE(again.done());
        EXPECT_TRUE(test::file_exists(dir.file("shot_000.jpg")));
        EXPECT_EQ(view->Notice()->FullText(), "Picture saved as shot_000.jpg");
        EXPECT_TRUE(view->Notice()->toolTip().contains(qs(dir.file("shot_000.jpg"))));
    }
    {
        // Nothing can be written (the name and all its numbered names are taken): the user is
        // told, with the file's name.
        std::filesystem::create_directories(dir.file("full"));
        test::write_text_file(dir.file("full/shot.jpg"), "x");
        for (int n = 0; n <= 998; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "full/shot_%03d.jpg", n);
            test::write_text_file(dir.file(name), "x");
        }
        QString told;
        ModalScript failing({[&](QWidget* w) { answer(w, dir.file("full/shot.jpg")); },
                             [&](QWidget* w) {
                                 auto* box = qobject_cast<QMessageBox*>(w);
                                 ASSERT_NE(box, nullptr);
                                 told = box->text();
                                 box->accept();
                             }});
        view->OnCommand(idc::kCapture);
        EXPECT_TRUE(failing.done());
        EXPECT_TRUE(told.startsWith("The picture could not be saved.")) << told.toStdString();
        EXPECT_TRUE(told.contains(qs(dir.file("full/shot.jpg")))) << told.toStdString();
        EXPECT_EQ(test::read_text_file(dir.file("full/shot.jpg")), "x");
    }
}

TEST_F(OutputCommandsTest, PrintCancelledSaysNothing) {
    loadFirstPicture();
    ModalScript script({[](QWidget* w) {
        ASSERT_NE(qobject_cast<QPrintDialog*>(w), nullptr);
        static_cast<QDialog*>(w)->reject();
    }});
    view->OnCommand(idc::kPrint);
    EXPECT_TRUE(script.done());
    // A message box after the cancelled dialog would be counted here.
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(OutputCommandsTest, BackupAllFilesAsCopiesWithTheProgramAndItsTexts) {
    const std::string dest = dir.file("backup");
    std::filesystem::create_directories(dest);
    // The two files already in the folder are treated differently: the user's kov_lang.ini must
    // survive, while the older copy of a record is replaced by the new one.
    test::write_text_file(dest + "/kov_lang.ini", "the user's own");
    test::write_text_file(dest + "/CONT_261218_083100.doz", "an older backup");
    ModalScript script({[](QWidget* w) {
                            auto* dlg = qobject_cast<CBackupDlg*>(w);
                            ASSERT_NE(dlg, nullptr);
                            dlg->Combo()->setCurrentIndex(0);  // All Files...
                            ASSERT_FALSE(dlg->ProgramBox()->isChecked()) << "off unless asked";
                            dlg->ProgramBox()->setChecked(true);
                            // Accepts the choice dialog, after which the command asks for the
                            // folder; that window is answered by the next step.
                            GetDlgItem<QPushButton>(dlg, IDC_BACKUP_DATA)->click();
                        },
                        [&](QWidget* w) {
                            auto* fd = qobject_cast<QFileDialog*>(w);
                            ASSERT_NE(fd, nullptr);
                            EXPECT_EQ(fd->windowTitle(), "Select Record Folder");
                            answer(fd, dest);
                        }});
    view->OnCommand(idc::kBackup);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected, 0) << script.unexpected_text.toStdString();  // no failure
    EXPECT_EQ(test::read_file(dest + "/CONT_261218_083000.doz"), test::read_file(first));
    EXPECT_EQ(test::read_file(dest + "/CONT_261218_083100.doz"), test::read_file(second));
    EXPECT_EQ(test::read_text_file(dest + "/kov_lang.ini"), "the user's own");
    // The running program is the test's own executable, so that is the file name to look for in
    // the backup.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(test::file_exists(dest + "/" + program.toStdString()));
}

// Without the box ticked only the records are copied; a notice says how many and where.
TEST_F(OutputCommandsTest, BackupWithoutTheBoxCopiesNoProgramAndSaysWhatItWrote) {
    const std::string dest = dir.file("plain");
    std::filesystem::create_directories(dest);
    ModalScript script({[](QWidget* w) {
                            auto* dlg = qobject_cast<CBackupDlg*>(w);
                            ASSERT_NE(dlg, nullptr);
                            // Nothing chosen: the dialog stays and says what to do.
                            GetDlgItem<QPushButton>(dlg, IDC_BACKUP_DATA)->click();
                            EXPECT_TRUE(dlg->isVisible());
                            EXPECT_EQ(dlg->Hint()->text(), "Choose a record, or All Files..., first.");
                            // Goes on in the same step, since the dialog is still the same window
                            // and Poll() would not take another step for it.
                            dlg->Combo()->setCurrentIndex(0);
                            GetDlgItem<QPushButton>(dlg, IDC_BACKUP_DATA)->click();
                        },
                        [&](QWidget* w) { answer(w, dest); }});
    view->OnCommand(idc::kBackup);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected, 0) << script.unexpected_text.toStdString();
    EXPECT_TRUE(test::file_exists(dest + "/CONT_261218_083000.doz"));
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_FALSE(test::file_exists(dest + "/" + program.toStdString()));
    // The text file goes along only with the program, so it must be missing here too.
    EXPECT_FALSE(test::file_exists(dest + "/kov_lang.ini"));
    ASSERT_NE(view->Notice(), nullptr);
    EXPECT_TRUE(view->Notice()->FullText().startsWith("2 of 2 records backed up to "))
        << view->Notice()->FullText().toStdString();
}

TEST_F(OutputCommandsTest, BackupOneFileAsAviAndOntoItsOwnFolderIsReported) {
    const std::string dest = dir.file("avi");
    std::filesystem::create_directories(dest);
    {
    // The block ends this script before the next one starts. Two live scripts would both answer
    // the same window, and this one, with its steps used up, would reject it.
    ModalScript script({[](QWidget* w) {
                            auto* dlg = static_cast<CBackupDlg*>(w);
                            dlg->Combo()->setCurrentIndex(2);  // the second record
                            GetDlgItem<QPushButton>(dlg, IDC_BACKUP_AVI)->click();
                        },
                        [&](QWidget* w) {
                            answer(w, dest);
                        }});
    view->OnCommand(idc::kBackup);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_TRUE(test::file_exists(dest + "/CONT_261218_083100.avi"));
    // Only the chosen record is converted; the first one must leave no AVI file behind.
    EXPECT_FALSE(test::file_exists(dest + "/CONT_261218_083000.avi"));
    EXPECT_FALSE(test::file_exists(dest + "/kov_lang.ini"));  // only a data backup takes it
    }

    // A data backup into the records' own folder would copy each record onto itself.
    const auto before = test::read_file(first);
    QString told;
    // Three windows come in turn: the choice, the folder, and a message box with the failure. The
    // progress dialog between them needs no step, because Poll() passes over it.
    ModalScript own({[](QWidget* w) {
                         auto* dlg = static_cast<CBackupDlg*>(w);
                         // Row 1 is the first record, the one whose bytes were read above.
                         dlg->Combo()->setCurrentIndex(1);
                         GetDlgItem<QPushButton>(dlg, IDC_BACKUP_DATA)->click();
                     },
                     [&](QWidget* w) {
                         answer(w, records);
                     },
                     [&](QWidget* w) {
                         auto* box = qobject_cast<QMessageBox*>(w);
                         ASSERT_NE(box, nullptr);
                         told = box->text();
                         box->accept();
                     }});
    view->OnCommand(idc::kBackup);
    EXPECT_TRUE(own.done());
    EXPECT_TRUE(told.contains("CONT_261218_083000.doz")) << told.toStdString();
    EXPECT_TRUE(told.contains("own folder")) << told.toStdString();
    // The record must be unchanged byte for byte: opening it for writing as its own destination
    // would have emptied it before it was read.
    EXPECT_EQ(test::read_file(first), before);
}

}  // namespace
}  // namespace kov
