#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

#include <unistd.h>

#include "app/app.h"
#include "app/background_view.h"
#include "app/start_folder.h"
#include "platform/qt/skin_image.h"
#include "app/main_view/main_view.h"
#include "app/main_view/record_file_list.h"
#include "tests/support/fixtures.h"
#include "tests/support/qt_events.h"

namespace kov {
namespace {

// Delivers the event at once, so its effect can be checked on the next line. The screen position
// is worked out from where the widget is now, so the same local point means another screen point
// after the frame has moved.
void send_mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(MainFrame, OpensCentredOnTheScreenByIntegerHalves) {
    // Half of the spare space goes before the frame: (1280 - 1024) / 2 = 128. One spare pixel
    // halves to 0, and a screen that is too small gives a negative origin, (800 - 1024) / 2 =
    // -112, with the size unchanged.
    EXPECT_EQ(CMainFrame::InitialGeometry(QSize(1280, 1024)), QRect(128, 128, 1024, 768));
    EXPECT_EQ(CMainFrame::InitialGeometry(QSize(1025, 769)), QRect(0, 0, 1024, 768));
    EXPECT_EQ(CMainFrame::InitialGeometry(QSize(800, 600)), QRect(-112, -84, 1024, 768));
}

TEST(MainFrame, StartsBorderlessWithTheFolderOfTheCommandLine) {
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    test::TempDir dir;
    ASSERT_TRUE(app->InitInstance({"kov-manager", QString::fromStdString(dir.path() + "/./")}));
    EXPECT_EQ(app->RecordFolder(), QDir::cleanPath(QString::fromStdString(dir.path())));
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "KOV Manager");
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->size(), QSize(1024, 768));
    EXPECT_EQ(frame->pos(),
              CMainFrame::InitialGeometry(QGuiApplication::primaryScreen()->geometry().size()).topLeft());
    ASSERT_NE(frame->View(), nullptr);
    EXPECT_EQ(frame->View()->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(app->LangName().isEmpty());
    EXPECT_TRUE(app->LangFile().endsWith("/kov_lang.ini"));

    // Without a folder: the chosen start folder, which is listed.
    ASSERT_TRUE(app->InitInstance({"kov-manager"}));
    EXPECT_EQ(app->RecordFolder(), ChooseStartFolder(CurrentStartFolderInputs()));
    EXPECT_EQ(QDir::cleanPath(app->ShownRecordFolder()), app->RecordFolder());
}

TEST(MainFrame, RefusesTwoFoldersAndUnknownOptions) {
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->InitInstance({"kov-manager", "/tmp", "/var"}));
    EXPECT_EQ(app->ExitCode(), 2);
    EXPECT_FALSE(app->InitInstance({"kov-manager", "--bogus"}));
    EXPECT_EQ(app->ExitCode(), 2);
}

TEST(MainFrame, DraggingTheBackgroundMovesTheFrame) {
    CMainFrame frame;
    auto* view = new CBackgroundView;
    frame.SetView(view);
    frame.move(100, 50);
    frame.show();
    const QPoint start = frame.pos();
    // The view takes no mouse input, so the frame gets it.
    send_mouse(view, QEvent::MouseButtonPress, {200, 300}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(CMainFrame::IsDragging());
    send_mouse(view, QEvent::MouseMove, {230, 280}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(frame.pos(), start + QPoint(30, -20));
    // The frame holds the mouse: a point outside it still drags (measured from the press).
    const QPoint outside = view->mapFromGlobal(start + QPoint(200, 300) + QPoint(-250, 500));
    // The frame has already moved, so the target is built on screen and mapped back to the view.
    // The press was at start + (200, 300), so adding (-250, 500) to it must shift the frame by
    // just that amount from its start.
    send_mouse(view, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(frame.pos(), start + QPoint(-250, 500));
    send_mouse(view, QEvent::MouseMove, view->mapFromGlobal(start + QPoint(230, 280)), Qt::NoButton,
               Qt::LeftButton);
    EXPECT_EQ(frame.pos(), start + QPoint(30, -20));
    send_mouse(view, QEvent::MouseButtonRelease, {230, 280}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(CMainFrame::IsDragging());
    send_mouse(view, QEvent::MouseMove, {260, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(frame.pos(), start + QPoint(30, -20)) << "no move after the release";
}

TEST(MainFrame, ShowsTheBackgroundPictureUntilTheMainViewExists) {
    const QImage skin = LoadSkinImage(kBackgroundSkinId);
    if (skin.isNull()) GTEST_SKIP() << "skin picture 551 is not built in";
    CMainFrame frame;
    frame.SetView(new CBackgroundView);
    // Both pictures are brought to one pixel format, so that equal colours compare as equal
    // numbers.
    const QImage shot = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    for (const QPoint p : {QPoint(0, 0), QPoint(512, 384), QPoint(1023, 767), QPoint(300, 700)}) {
        EXPECT_EQ(shot.pixel(p), skin.convertToFormat(QImage::Format_RGB32).pixel(p))
            << p.x() << "," << p.y();
    }
}

}  // namespace
}  // namespace kov

namespace kov {
namespace {

TEST(KovManagerProgram, AnswersHelpAndRefusesBadArguments) {
    const std::string program = test::bin_path("kov-manager");
    test::RunResult help = test::run_program({program, "--help"});
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("[FOLDER | RECORD...]"), std::string::npos) << help.out;
    test::RunResult two = test::run_program({program, "/tmp", "/var"});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_NE(two.err.find("one record folder at most"), std::string::npos) << two.err;
}

TEST(KovManagerProgram, KeepsRunningAsRootWithoutASandboxSetting) {
    // As root the browser of the map page refuses its sandbox; the program must not die of it.
    if (geteuid() != 0) GTEST_SKIP() << "only root meets the browser's sandbox refusal";
    test::TempDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed from the copied environment, so a setting in the caller's shell cannot hide the case
    // under test. The offscreen platform lets the program run without a display.
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(test::bin_path("kov-manager")),
            {QString::fromStdString(dir.path())});
    ASSERT_TRUE(p.waitForStarted(10000));
    // A timeout is the success here: waitForFinished returns false while the process still runs
    // after four seconds, and true means that it ended by itself.
    EXPECT_FALSE(p.waitForFinished(4000)) << "exited with " << p.exitCode() << ": "
                                          << p.readAllStandardError().toStdString();
    p.kill();
    p.waitForFinished(5000);
}

}  // namespace
}  // namespace kov

namespace kov {
namespace {

// The desktop's "Open with" hands over record files (%F): their folder is listed and they play
// as one play list, in the list's order.
TEST(MainFrame, RecordFilesOnTheCommandLinePlayAsAPlayListOfTheirFolder) {
    auto* app = C_mirn_eye_player_exe_app::Instance();
    ASSERT_NE(app, nullptr);
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    o.audio = false;
    const QString a = QString::fromStdString(test::make_record(dir, o));
    o.start.minute += 1;
    test::make_record(dir, o);  // listed, not given
    o.start.minute += 1;
    const QString c = QString::fromStdString(test::make_record(dir, o));
    ASSERT_TRUE(app->InitInstance({"kov-manager", c, a}));
    EXPECT_EQ(app->RecordFolder(), QDir::cleanPath(QString::fromStdString(dir.path())));
    auto* view = qobject_cast<C_mirn_eye_player_exe_view*>(app->MainFrame()->View());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::wait_until([&] { return view->PlayList().size() == 2; }));
    EXPECT_EQ(view->PlayList(), (QStringList{a, c}));
    EXPECT_EQ(view->FileList()->rowCount(), 3);
    EXPECT_EQ(view->CurrentRecord(), a);
}

}  // namespace
}  // namespace kov
