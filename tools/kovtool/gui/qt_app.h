#pragma once
// The Qt application object a command needs.
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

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

// A GUI application for drawing without a window (fonts for overlays and reports): offscreen
// unless QT_QPA_PLATFORM says otherwise, and only critical start-up notes of the platform shown
// (a missing runtime folder is no news here). Null when an application exists already.
inline std::unique_ptr<QGuiApplication> make_drawing_app() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
    auto app = make_app<QGuiApplication>();
    qInstallMessageHandler(previous);
    return app;
}

}  // namespace kovtool
