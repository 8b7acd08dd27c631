#include "app/app.h"
#include "app/quiet_stderr.h"
#include "app/start_folder.h"
#include "app/start_options.h"
#include "platform/heap_arenas.h"
#include "ui/widgets/map_tile_scheme.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    // The command line first, before anything that needs a display: --help and --version
    // answer over SSH too.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const kov::StartParse parsed = kov::ParseStartOptions(arguments);
    if (!parsed.out.isEmpty()) std::fputs(qPrintable(parsed.out), stdout);
    if (!parsed.err.isEmpty()) std::fputs(qPrintable(parsed.err), stderr);
    if (!parsed.options) return parsed.exit_code;

    kov::QuietLibraryOutput(kov::VerboseRequested(argc, argv));
    kov::LimitHeapArenas();
    // The map page's browser refuses to start its sandbox for root and takes the whole program
    // down with it; only then is the sandbox turned off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The map page's browser view shares OpenGL contexts; this has to be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The map page is drawn by the software scene graph unless the user chose a backend: with
    // the OpenGL one every flush of the window (each video picture) is composited through GL,
    // which without a GPU costs most of a core; the small map panel is cheap to draw in software.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The offline map's tile scheme, before the browser engine starts.
    kov::RegisterMapTileScheme();
    kov::C_mirn_eye_player_exe_app app(argc, argv);
    if (!app.Start(*parsed.options)) return app.ExitCode();
    const int status = app.exec();
    kov::RememberRecordFolder(app.ShownRecordFolder());
    return status;
}
