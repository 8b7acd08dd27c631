#pragma once
// What every benchmark of the window sets up around its QApplication.
#include <QCoreApplication>
#include <QString>

#include <unistd.h>

#include "ui/widgets/google_map.h"
#include "platform/sound_buffer.h"

namespace kov::bench {

// Before the QApplication: offscreen without a display, the browser engine without its
// sandbox as root (it refuses to start one).
inline void prepare_window_bench() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// After it: no sound hardware, and a blank map page (neither is part of what is timed).
inline void quiet_window_bench() {
    use_virtual_sound_device(true);
    SetMapPageUrl(QStringLiteral("about:blank"));
}

}  // namespace kov::bench
