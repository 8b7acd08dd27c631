/*
 * Finds the program's files by trying its own folder and then the share folder; without an
 * application object both paths are empty and FindIn skips them.
 */
#include "platform/qt/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KOV_DATA_FROM_BIN
// Relative to the program's folder; a build may define another value.
#define KOV_DATA_FROM_BIN "../share/kov-manager"
#endif

namespace kov {

QString ProgramDir() {
    // Without an application object there is no program path.
    if (!QCoreApplication::instance()) return QString();
    return QCoreApplication::applicationDirPath();
}

QString ProgramDataDir() {
    const QString dir = ProgramDir();
    if (dir.isEmpty()) return QString();
    // With the default value, /opt/bin gives /opt/share/kov-manager.
    return QDir::cleanPath(dir + QLatin1Char('/') + QStringLiteral(KOV_DATA_FROM_BIN));
}

QString UserConfigDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kov-manager");
}

QString FindIn(const QStringList& dirs, const QString& relative) {
    for (const QString& dir : dirs) {
        // QDir takes an empty path as the current directory, which must not be searched here.
        if (dir.isEmpty()) continue;
        const QString path = QDir(dir).filePath(relative);
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

QString ProgramFile(const QString& relative) {
    const QString found = FindIn({ProgramDir(), ProgramDataDir()}, relative);
    if (!found.isEmpty()) return found;
    const QString dir = ProgramDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(relative);
}

}  // namespace kov
