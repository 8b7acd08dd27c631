#include "app/app.h"
#include "app/quiet_stderr.h"
#include "platform/heap_arenas.h"
#include "ui/widgets/map_tile_scheme.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <unistd.h>

int main(int argc, char** argv) {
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
    if (!app.InitInstance()) return app.ExitCode();
    return app.exec();
}
