// The application object of this program's tests: the program's own.
#include "app/app.h"
#include "tests/support/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    kov::test::AddQtApplicationEnvironment<kov::C_mirn_eye_player_exe_app>("test_output");

}  // namespace
