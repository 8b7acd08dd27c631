// The application object of this program's tests: the program's own, with the map's tile
// scheme registered first (the main view hosts the map page).
#include "app/app.h"
#include "tests/support/qt_application.h"
#include "ui/widgets/map_tile_scheme.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    kov::test::AddQtApplicationEnvironment<kov::C_mirn_eye_player_exe_app>(
        "test_main_view", &kov::RegisterMapTileScheme);

}  // namespace
