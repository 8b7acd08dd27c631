/*
 * Prepares the Qt application and turns the command line into a running window. The constructor
 * sets the name, version, icon and style sheet; InitInstance then parses the options, applies the
 * process-wide settings, builds the frame with its main view, and queues any start-up playback for
 * the event loop. Option values are checked before the window is built, except that the play log
 * is opened afterwards because it needs the view. When InitInstance returns false, m_exitCode
 * holds the status and the event loop is not meant to be entered.
 */
#include "app/app.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "app/main_frame.h"
#include "app/main_view_factory.h"
#include "app/playback_log.h"
#include "engine/hw_decoder.h"
#include "features/device/device_drive.h"
#include "text/text_table.h"
#include "app/main_view/main_view.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/google_map.h"

namespace kov {

// argc comes by reference because QApplication keeps that reference and removes the arguments it
// handles itself, so the caller's argc and argv must outlive this object.
C_mirn_eye_player_exe_app::C_mirn_eye_player_exe_app(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kov-manager"));
    // This is the text --version prints, read back through applicationVersion().
    setApplicationVersion(QStringLiteral("1.3.4.9"));
    // Ties the windows to the installed kov-manager.desktop and its icon.
    setDesktopFileName(QStringLiteral("kov-manager"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kov-manager")));
    // Menus, message boxes and the keys window in the skin's dark greys and amber; the file,
    // folder and print dialogs keep the system's look.
    setStyleSheet(QStringLiteral(R"(
QMenu { background-color: #202020; color: #cfd1d7; border: 1px solid #3b3b3b; padding: 3px; }
QMenu::item { padding: 4px 18px; }
QMenu::item:selected { background-color: #ffae2a; color: #151515; }
QMenu::item:disabled { color: #6a6a6a; }
QMessageBox, QDialog#keysWindow { background-color: #202020; }
QMessageBox QLabel, QDialog#keysWindow QLabel { color: #cfd1d7; }
QMessageBox QPushButton {
    color: #e8e8e8; border: 1px solid #111111; border-radius: 4px; padding: 5px 14px;
    min-width: 64px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4b4c50, stop:1 #2f3033);
}
QMessageBox QPushButton:hover { background: #5a5b60; }
QMessageBox QPushButton:pressed { background: #252528; }
QMessageBox QPushButton:focus { border-color: #ffae2a; }
)"));
}

// m_playLog still exists while the frame and its view are deleted, since members are destroyed
// only after this body has run.
C_mirn_eye_player_exe_app::~C_mirn_eye_player_exe_app() {
    // Widgets go before the application object.
    m_frame.reset();
}

// qobject_cast accepts null, so a call made before the application exists gives null too.
C_mirn_eye_player_exe_app* C_mirn_eye_player_exe_app::Instance() {
    return qobject_cast<C_mirn_eye_player_exe_app*>(QCoreApplication::instance());
}

// The kov:: prefix picks the free functions that hold the values. Without it each name would
// resolve to the member itself and recurse without end.
QString C_mirn_eye_player_exe_app::LangName() const { return kov::LangName(); }
QString C_mirn_eye_player_exe_app::LangFile() const { return kov::LangFile(); }
void C_mirn_eye_player_exe_app::SetLangName(const QString& name) { kov::SetLangName(name); }
void C_mirn_eye_player_exe_app::SetLangFile(const QString& path) { kov::SetLangFile(path); }

bool C_mirn_eye_player_exe_app::InitInstance() { return InitInstance(arguments()); }

// The list must begin with the program's name, as arguments() does, because the parser skips the
// first element. Checks run in a fixed order and the first failure ends start-up, so settings
// applied before that point stay applied.
bool C_mirn_eye_player_exe_app::InitInstance(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays and manages the recordings of KOV-series car video recorders."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("Record folder to list (default: the program's own folder)."),
        QStringLiteral("[FOLDER]"));
    const QCommandLineOption map_url(
        QStringLiteral("map-url"),
        QStringLiteral("Address of the map page (default: map.html beside the program)."),
        QStringLiteral("URL"));
    const QCommandLineOption map_tiles(
        QStringLiteral("map-tiles"),
        QStringLiteral("Map tiles for the map page: an MBTiles file (offline), or a tile address "
                       "template such as https://host/{z}/{x}/{y}.png (default: KOV_MAP_TILES)."),
        QStringLiteral("FILE|TEMPLATE"));
    const QCommandLineOption card(
        QStringLiteral("card"),
        QStringLiteral("The recorder's card folder (default: KOV_CARD, else the volume labelled KOV)."),
        QStringLiteral("DIR"));
    parser.addOption(map_url);
    parser.addOption(map_tiles);
    parser.addOption(card);
    // For scripts and benchmarks: play one record at start, at a speed, and end after a while.
    const QCommandLineOption play(
        QStringLiteral("play"),
        QStringLiteral("Load and play FILE at start, as a double click on its row does (its folder "
                       "is listed when no FOLDER is given)."),
        QStringLiteral("FILE"));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("Speed for --play: 4, 2, 1, -2 or -4 (fourfold to quarter; default 1)."),
        QStringLiteral("CODE"));
    const QCommandLineOption quit_after(
        QStringLiteral("quit-after"),
        QStringLiteral("End the program SECONDS after start-up (after --play has started)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption play_all(
        QStringLiteral("play-all"),
        QStringLiteral("Check every record of the folder and play them in a row at start, as ADD "
                       "does with checked rows (at --speed)."));
    const QCommandLineOption play_log(
        QStringLiteral("play-log"),
        QStringLiteral("Write a JSON line to FILE for each record that starts playing, each wait of "
                       "half a second or more between pictures, and when pictures stop."),
        QStringLiteral("FILE"));
    const QCommandLineOption hwdec(
        QStringLiteral("hwdec"),
        QStringLiteral("Decoding through VA-API when a device opens (auto: a render node; vaapi: "
                       "also libva's default display), else software; no: software only "
                       "(default: KOV_HWDEC, else auto). Any failure of the device goes on in "
                       "software."),
        QStringLiteral("auto|vaapi|no"));
    // Read by main before the application exists (quiet_stderr.h); listed here for --help.
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Keep the browser engine's and the sound library's messages on stderr "
                       "(default: KOV_VERBOSE=1; otherwise only the program's own)."));
    parser.addOption(verbose);
    parser.addOption(hwdec);
    parser.addOption(play);
    parser.addOption(play_all);
    parser.addOption(speed);
    parser.addOption(quit_after);
    parser.addOption(play_log);
    // parse() only reports a problem, where process() would print and exit by itself. This way
    // each outcome reaches the caller as a return value and an exit code.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kov-manager: %s\n", qPrintable(parser.errorText()));
        m_exitCode = 2;
        return false;
    }
    // Tested ahead of the value checks, so --help still works beside a bad --speed or --hwdec
    // value. An unknown option has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText() + QStringLiteral(R"(
Environment:
  KOV_CARD=DIR                 The recorder's card folder, as --card.
  KOV_MAP_TILES=FILE|TEMPLATE  Map tiles, as --map-tiles.
  KOV_MAP_URL=URL              Address of the map page, as --map-url.
  KOV_HWDEC=auto|vaapi|no      Hardware decoding, as --hwdec; KOV_VAAPI_DEVICE=PATH
                               names the render node.
  KOV_VOLUMES=FILE             A JSON list of volumes in place of the system's
                               (for tests).
  XDG_CONFIG_HOME              The user's kov_lang.ini is looked for in its
                               kov-manager folder first.
)")),
                   stdout);
        m_exitCode = 0;
        return false;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kov-manager %s\n", qPrintable(applicationVersion()));
        m_exitCode = 0;
        return false;
    }
    // The option wins over the environment variable.
    const QString hwdec_text = parser.isSet(hwdec) ? parser.value(hwdec) : qEnvironmentVariable("KOV_HWDEC");
    // An empty KOV_HWDEC counts as not set, but an empty value given to --hwdec is still put
    // through the check. With neither present the decoder mode is left as it was.
    if (!hwdec_text.isEmpty() || parser.isSet(hwdec)) {
        const auto mode = ParseHwDecodeMode(hwdec_text.toStdString());
        if (!mode) {
            std::fprintf(stderr, "kov-manager: %s: auto, vaapi or no (got %s)\n",
                         parser.isSet(hwdec) ? "--hwdec" : "KOV_HWDEC", qPrintable(hwdec_text));
            m_exitCode = 2;
            return false;
        }
        SetHwDecodeMode(*mode);
    }
    const QStringList folders = parser.positionalArguments();
    // Cleared so that a second call does not keep the folder of an earlier one.
    m_recordFolder.clear();
    if (folders.size() > 1) {
        std::fprintf(stderr, "kov-manager: one record folder at most (got %d)\nUsage: kov-manager [FOLDER]\n",
                     static_cast<int>(folders.size()));
        m_exitCode = 2;
        return false;
    }
    if (!folders.isEmpty()) {
        const QFileInfo info(folders.front());
        if (!info.isDir()) {
            // Kept all the same: the list is simply empty until another folder is chosen.
            std::fprintf(stderr, "kov-manager: %s: not a folder\n", qPrintable(folders.front()));
        }
        // A relative path is resolved against the current directory and then tidied: ../rec/ given
        // in /media/card becomes /media/rec.
        m_recordFolder = QDir::cleanPath(info.absoluteFilePath());
    }

    // 20 is the mark for normal speed, used when --speed is absent. Marks go up in tens from 0 for
    // -4 to 40 for 4, so --speed 2 gives 30. Without --play or --play-all the value is still
    // checked but has no effect.
    int speed_mark = 20;
    if (parser.isSet(speed)) {
        static const std::pair<QString, int> kMarks[] = {
            {QStringLiteral("-4"), 0}, {QStringLiteral("-2"), 10}, {QStringLiteral("1"), 20},
            {QStringLiteral("2"), 30}, {QStringLiteral("4"), 40}};
        // -1 stands for no match. Codes are compared as text, so 2.0 or +2 is refused although it
        // is the same number.
        speed_mark = -1;
        for (const auto& [code, mark] : kMarks)
            if (parser.value(speed) == code) speed_mark = mark;
        if (speed_mark < 0) {
            std::fprintf(stderr, "kov-manager: --speed: one of 4, 2, 1, -2, -4 (got %s)\n",
                         qPrintable(parser.value(speed)));
            m_exitCode = 2;
            return false;
        }
    }
    // -1 means no timed end. 0 is a valid value and ends the program once the event loop gets to
    // it.
    double quit_seconds = -1;
    if (parser.isSet(quit_after)) {
        bool ok = false;
        quit_seconds = parser.value(quit_after).toDouble(&ok);
        // The upper limit also keeps the later conversion in range: 86400 seconds are 86,400,000
        // milliseconds, well below the largest 32-bit int.
        if (!ok || quit_seconds < 0 || quit_seconds > 86400) {
            std::fprintf(stderr, "kov-manager: --quit-after: seconds from 0 to 86400 (got %s)\n",
                         qPrintable(parser.value(quit_after)));
            m_exitCode = 2;
            return false;
        }
    }
    if (parser.isSet(play) && parser.isSet(play_all)) {
        std::fprintf(stderr, "kov-manager: --play and --play-all: one or the other\n");
        m_exitCode = 2;
        return false;
    }
    const bool play_every_record = parser.isSet(play_all);
    QString play_file;
    if (parser.isSet(play)) {
        const QFileInfo info(parser.value(play));
        if (!info.isFile()) {
            std::fprintf(stderr, "kov-manager: %s: not a record file\n", qPrintable(parser.value(play)));
            // Status 1 rather than 2: the command line was well formed, but the file it names is
            // not there.
            m_exitCode = 1;
            return false;
        }
        play_file = info.absoluteFilePath();
        // A folder given explicitly wins. With only --play /media/card/a.avi the list shows
        // /media/card.
        if (m_recordFolder.isEmpty()) m_recordFolder = info.absolutePath();
    }

    // Stored before the view is created below, so that anything reading these during its
    // construction already finds the command line's values. An option that was not given leaves
    // its setting untouched.
    if (parser.isSet(map_url)) SetMapPageUrl(parser.value(map_url));
    if (parser.isSet(map_tiles)) SetMapTilesUrl(parser.value(map_tiles));
    if (parser.isSet(card)) SetCardFolder(parser.value(card));

    // The text table's section and file, before the first text is asked for.
    SetLangName(SystemLangName());
    SetLangFile(DefaultLangFile());

    m_frame = std::make_unique<CMainFrame>();
    // The view goes in before the frame is shown, so the window never appears empty. SetView makes
    // the frame its owner.
    m_frame->SetView(CreateMainView(m_frame.get()));
    m_frame->show();

    // Guarded: the frame (and its view) may be replaced before the event loop gets here.
    QPointer<C_mirn_eye_player_exe_view> view =
        qobject_cast<C_mirn_eye_player_exe_view*>(m_frame->View());
    // Ends the log of an earlier call, whose view was deleted along with the frame replaced above.
    m_playLog.reset();
    // The log starts before the playback queued below, so that it is already listening when the
    // first record begins.
    if (parser.isSet(play_log)) {
        m_playLog = std::make_unique<PlaybackLog>();
        QString error;
        // A null view, meaning the factory made another kind of widget, counts as a failure as
        // well and leaves the error text empty.
        if (!view || !m_playLog->Start(parser.value(play_log), view, &error)) {
            std::fprintf(stderr, "kov-manager: --play-log %s: %s\n", qPrintable(parser.value(play_log)),
                         qPrintable(error));
            m_playLog.reset();
            m_exitCode = 1;
            return false;
        }
    }
    // Runs once the event loop is turning, after this method has returned, so the locals are
    // captured by value. Passing `this` as context drops the call if the application object goes
    // first.
    QTimer::singleShot(0, this, [view, play_file, play_every_record, speed_mark, quit_seconds] {
        if (view && !play_file.isEmpty()) {
            // The speed is set ahead of the start, so the record begins with it in place.
            view->SetSpeedMark(speed_mark);
            view->PlayRecord(play_file);
        }
        if (view && play_every_record) {
            CRecordFileList* list = view->FileList();
            // Checks the rows listed at this moment, since the command below stands for the ADD
            // button and works on checked rows. With an empty list the command is sent all the
            // same.
            for (int row = 0; row < list->rowCount(); ++row) list->setRowChecked(row, true);
            view->SetSpeedMark(speed_mark);
            view->OnCommand(idc::kAdd);
        }
        // The time counts from here, after the play calls have returned, and not from the launch
        // of the process. 2.5 seconds become 2500 milliseconds; a fraction of a millisecond is cut
        // off.
        if (quit_seconds >= 0)
            QTimer::singleShot(static_cast<int>(quit_seconds * 1000), qApp, &QCoreApplication::quit);
    });
    return true;
}

}  // namespace kov
