#include "app/app.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "app/main_frame.h"
#include "app/main_view_factory.h"
#include "text/text_table.h"
#include "ui/widgets/google_map.h"

namespace kov {

C_mirn_eye_player_exe_app::C_mirn_eye_player_exe_app(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kov-manager"));
    setApplicationVersion(QStringLiteral("1.3.4.9"));
    // Ties the windows to the installed kov-manager.desktop and its icon.
    setDesktopFileName(QStringLiteral("kov-manager"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kov-manager")));
}

C_mirn_eye_player_exe_app::~C_mirn_eye_player_exe_app() {
    // Widgets go before the application object.
    m_frame.reset();
}

C_mirn_eye_player_exe_app* C_mirn_eye_player_exe_app::Instance() {
    return qobject_cast<C_mirn_eye_player_exe_app*>(QCoreApplication::instance());
}

QString C_mirn_eye_player_exe_app::LangName() const { return kov::LangName(); }
QString C_mirn_eye_player_exe_app::LangFile() const { return kov::LangFile(); }
void C_mirn_eye_player_exe_app::SetLangName(const QString& name) { kov::SetLangName(name); }
void C_mirn_eye_player_exe_app::SetLangFile(const QString& path) { kov::SetLangFile(path); }

bool C_mirn_eye_player_exe_app::InitInstance() { return InitInstance(arguments()); }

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
    const QCommandLineOption quit_after(
        QStringLiteral("quit-after"),
        QStringLiteral("Close the window after MS milliseconds (to check that the program starts)."),
        QStringLiteral("MS"));
    parser.addOption(map_url);
    parser.addOption(map_tiles);
    parser.addOption(quit_after);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kov-manager: %s\n", qPrintable(parser.errorText()));
        m_exitCode = 2;
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        m_exitCode = 0;
        return false;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kov-manager %s\n", qPrintable(applicationVersion()));
        m_exitCode = 0;
        return false;
    }
    const QStringList folders = parser.positionalArguments();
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
        m_recordFolder = QDir::cleanPath(info.absoluteFilePath());
    }

    int quit_ms = -1;
    if (parser.isSet(quit_after)) {
        bool ok = false;
        quit_ms = parser.value(quit_after).toInt(&ok);
        if (!ok || quit_ms < 0) {
            std::fprintf(stderr, "kov-manager: --quit-after: not a number of milliseconds: %s\n",
                         qPrintable(parser.value(quit_after)));
            m_exitCode = 2;
            return false;
        }
    }

    if (parser.isSet(map_url)) SetMapPageUrl(parser.value(map_url));
    if (parser.isSet(map_tiles)) SetMapTilesUrl(parser.value(map_tiles));

    // The text table's section and file, before the first text is asked for.
    SetLangName(SystemLangName());
    SetLangFile(DefaultLangFile());

    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetView(CreateMainView(m_frame.get()));
    m_frame->show();
    if (quit_ms >= 0) QTimer::singleShot(quit_ms, this, [this] { m_frame->close(); quit(); });
    return true;
}

}  // namespace kov
