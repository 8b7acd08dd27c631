#include "app/app.h"

#include <QTranslator>

#include "app/qt_translations.h"

#include <QPointer>
#include <QIcon>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include "app/main_frame.h"
#include "app/main_view_factory.h"
#include "app/playback_log.h"
#include "app/start_folder.h"
#include "engine/hw_decoder.h"
#include "features/device/device_drive.h"
#include "platform/version.h"
#include "text/text_table.h"
#include "app/main_view/main_view.h"
#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"
#include "ui/widgets/google_map.h"

namespace kov {

C_mirn_eye_player_exe_app::C_mirn_eye_player_exe_app(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("kov-manager"));
    setApplicationVersion(QString::fromUtf8(kProgramVersion));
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

bool C_mirn_eye_player_exe_app::InitInstance(const QStringList& arguments) {
    const StartParse parsed = ParseStartOptions(arguments);
    if (!parsed.out.isEmpty()) std::fputs(qPrintable(parsed.out), stdout);
    if (!parsed.err.isEmpty()) std::fputs(qPrintable(parsed.err), stderr);
    if (!parsed.options) {
        m_exitCode = parsed.exit_code;
        return false;
    }
    return Start(*parsed.options);
}

bool C_mirn_eye_player_exe_app::Start(const StartOptions& options) {
    if (options.hwdec) SetHwDecodeMode(*options.hwdec);
    m_recordFolder = options.folder.isEmpty() ? ChooseStartFolder(CurrentStartFolderInputs())
                                              : options.folder;
    if (!options.map_url.isEmpty()) SetMapPageUrl(options.map_url);
    if (!options.map_tiles.isEmpty()) SetMapTilesUrl(options.map_tiles);
    if (!options.card.isEmpty()) SetCardFolder(options.card);

    // The text table's section and file, before the first text is asked for.
    SetLangName(SystemLangName());
    SetLangFile(DefaultLangFile());
    m_qtTexts = InstallQtTranslations(LangName());

    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetView(CreateMainView(m_frame.get()));
    m_frame->show();

    // Guarded: the frame (and its view) may be replaced before the event loop gets here.
    QPointer<C_mirn_eye_player_exe_view> view =
        qobject_cast<C_mirn_eye_player_exe_view*>(m_frame->View());
    m_playLog.reset();
    if (!options.play_log.isEmpty()) {
        m_playLog = std::make_unique<PlaybackLog>();
        QString error;
        if (!view || !m_playLog->Start(options.play_log, view, &error)) {
            std::fprintf(stderr, "kov-manager: --play-log %s: %s\n", qPrintable(options.play_log),
                         qPrintable(error));
            m_playLog.reset();
            m_exitCode = 1;
            return false;
        }
    }
    QTimer::singleShot(0, this, [view, options] {
        if (view && options.records.size() == 1) {
            view->SetSpeedMark(options.speed_mark);
            view->PlayRecord(options.records.front());
        } else if (view && options.records.size() > 1) {
            // As a drop of the files: their folder listed, those of its rows played in row order.
            view->SetSpeedMark(options.speed_mark);
            QList<QUrl> urls;
            for (const QString& r : options.records) urls << QUrl::fromLocalFile(r);
            view->OpenDropped(urls);
        }
        if (view && options.play_all) {
            CRecordFileList* list = view->FileList();
            for (int row = 0; row < list->rowCount(); ++row) list->setRowChecked(row, true);
            view->SetSpeedMark(options.speed_mark);
            view->OnCommand(idc::kAdd);
        }
        if (options.quit_seconds >= 0)
            QTimer::singleShot(static_cast<int>(options.quit_seconds * 1000), qApp, &QCoreApplication::quit);
    });
    return true;
}

QString C_mirn_eye_player_exe_app::ShownRecordFolder() const {
    const auto* view = m_frame ? qobject_cast<C_mirn_eye_player_exe_view*>(m_frame->View()) : nullptr;
    return view ? view->FileList()->recordFolder() : QString();
}

}  // namespace kov
