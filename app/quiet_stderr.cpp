#include "app/quiet_stderr.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace kov {
namespace {

QtMessageHandler g_previous = nullptr;

// Ours and what stops the program pass; the libraries' chatter does not.
void own_messages_only(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg ||
        text.startsWith(QLatin1String("kov-manager:"))) {
        if (g_previous) g_previous(type, context, text);
        else std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

// The sound library's error handler (variadic in its header): says nothing.
extern "C" void silent_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    // SDL opens the sound library itself when it looks for a device; a handler set on the
    // same library object before that keeps its complaints about missing cards quiet.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;  // no ALSA on this system: nothing to say anyway
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&silent_alsa_error);
    // Kept loaded for the program's life: SDL uses the same library object.
}

}  // namespace

bool VerboseRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0) return true;
    const QByteArray env = qgetenv("KOV_VERBOSE");
    return !env.isEmpty() && env != "0";
}

void QuietLibraryOutput(bool verbose) {
    if (verbose) return;
    // The browser engine's set-up report and the page's console.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false;js.*=false");
    // Its own log (the helper processes write theirs directly): fatal only.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        if (!flags.isEmpty()) flags += ' ';
        flags += "--log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    g_previous = qInstallMessageHandler(own_messages_only);
    quiet_alsa();
}

}  // namespace kov
