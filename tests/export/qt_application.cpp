// The application object of this program's tests: a plain QApplication.
#include <QApplication>

#include "tests/support/qt_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    kov::test::AddQtApplicationEnvironment<QApplication>("test_export");

}  // namespace
