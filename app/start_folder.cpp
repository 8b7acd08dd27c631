#include "app/start_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "features/device/device_drive.h"
#include "platform/qt/program_paths.h"

namespace kov {
namespace {

bool is_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString settings_file() { return UserConfigDir() + QStringLiteral("/kov-manager.conf"); }

constexpr const char* kLastFolderKey = "record_list/last_folder";

// A build tree has the program's files beside it (the map page); a copy on the card has the
// recorder's records beside it.
bool runs_from_own_folder(const QString& dir) {
    if (dir.isEmpty()) return false;
    if (QFileInfo::exists(dir + QStringLiteral("/map.html"))) return true;
    const QStringList records =
        QDir(dir).entryList({QStringLiteral("*.doz"), QStringLiteral("*.DOZ")}, QDir::Files);
    return !records.isEmpty();
}

}  // namespace

QString ChooseStartFolder(const StartFolderInputs& in) {
    if (in.program_dir_is_own && is_folder(in.program_dir)) return in.program_dir;
    for (const QString* f : {&in.card, &in.last_folder, &in.videos})
        if (is_folder(*f)) return QDir::cleanPath(*f);
    return in.home.isEmpty() ? QDir::homePath() : in.home;
}

StartFolderInputs CurrentStartFolderInputs() {
    StartFolderInputs in;
    in.program_dir = ProgramDir();
    in.program_dir_is_own = runs_from_own_folder(in.program_dir);
    in.card = FindDeviceDrive();
    in.last_folder = LastRecordFolder();
    in.videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    in.home = QDir::homePath();
    return in;
}

QString LastRecordFolder() {
    return QSettings(settings_file(), QSettings::IniFormat).value(kLastFolderKey).toString();
}

void RememberRecordFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    QSettings settings(settings_file(), QSettings::IniFormat);
    settings.setValue(kLastFolderKey, QDir::cleanPath(folder));
    settings.sync();
}

}  // namespace kov
