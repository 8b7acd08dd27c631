// The application object of this program's tests: a plain QApplication, with the map's tile
// scheme registered first.
#include <QApplication>

#include "tests/support/qt_application.h"
#include "ui/widgets/map_tile_scheme.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    kov::test::AddQtApplicationEnvironment<QApplication>("test_widgets",
                                                         &kov::RegisterMapTileScheme);

}  // namespace
