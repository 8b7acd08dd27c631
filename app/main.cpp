#include "app/app.h"
#include "ui/widgets/map_tile_scheme.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char** argv) {
    // The map page's browser refuses to start its sandbox for root and takes the whole program
    // down with it; only then is the sandbox turned off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The map page's browser view shares OpenGL contexts; this has to be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The offline map's tile scheme, before the browser engine starts.
    kov::RegisterMapTileScheme();
    kov::C_mirn_eye_player_exe_app app(argc, argv);
    if (!app.InitInstance()) return app.ExitCode();
    return app.exec();
}
