#pragma once
// The Qt application object a command needs.
#include <QCoreApplication>

#include <memory>

namespace kovtool {

// A new `App` (QCoreApplication, QGuiApplication or QApplication) named kovtool, or null when
// an application exists already (a test that runs the command in its own process).
template <class App>
std::unique_ptr<App> make_app() {
    if (QCoreApplication::instance()) return nullptr;
    // The application keeps references to these for its whole life.
    static int argc = 1;
    static char name[] = "kovtool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<App>(argc, argv);
}

}  // namespace kovtool
