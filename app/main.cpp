#include "app/app.h"

int main(int argc, char** argv) {
    kov::C_mirn_eye_player_exe_app app(argc, argv);
    if (!app.InitInstance()) return app.ExitCode();
    return app.exec();
}
