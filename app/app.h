// The application object: start-up, the language file's section and path for the text table,
// the record folder given on the command line, and the main frame.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

#include "app/start_options.h"

namespace kov {

class CMainFrame;
class PlaybackLog;

class C_mirn_eye_player_exe_app : public QApplication {
    Q_OBJECT
public:
    C_mirn_eye_player_exe_app(int& argc, char** argv);
    ~C_mirn_eye_player_exe_app() override;

    // The application object, or null when the running application is not one.
    static C_mirn_eye_player_exe_app* Instance();

    // Start-up with the program's own arguments, or with the given ones ("kov-manager
    // [FOLDER | RECORD...]"): ParseStartOptions, then Start. False when the program should end
    // at once, with ExitCode() as its status (0 after --help or --version, 2 for a usage error).
    bool InitInstance();
    bool InitInstance(const QStringList& arguments);
    // Applies parsed options and opens the window: the folder listed (the chosen start folder
    // when none is given), the records played. False (ExitCode() set) when it cannot start.
    bool Start(const StartOptions& options);
    int ExitCode() const { return m_exitCode; }

    // The text table's section (the system's language name cut at its first blank) and the
    // language file beside the program. Setters are for tests and tools.
    QString LangName() const;
    QString LangFile() const;
    void SetLangName(const QString& name);
    void SetLangFile(const QString& path);

    // The record folder the window started with (absolute): the command line's, else the
    // chosen start folder.
    QString RecordFolder() const { return m_recordFolder; }
    // The folder the record list shows now; empty without a window.
    QString ShownRecordFolder() const;
    void SetRecordFolder(const QString& folder) { m_recordFolder = folder; }

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<PlaybackLog> m_playLog;
    std::unique_ptr<QTranslator> m_qtTexts;  // Qt's own texts in the text table's language
    QString m_recordFolder;
    int m_exitCode = 0;
};

}  // namespace kov
