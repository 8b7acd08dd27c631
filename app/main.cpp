#include "app/app.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The map page's browser view shares OpenGL contexts; this has to be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    kov::C_mirn_eye_player_exe_app app(argc, argv);
    if (!app.InitInstance()) return app.ExitCode();
    return app.exec();
}
