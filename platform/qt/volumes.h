// The mounted volumes with their labels, in the order the system lists them.
//
// Testing aid: KOV_VOLUMES=FILE replaces the system's list with a JSON list of
// {"root": PATH, "label": TEXT} objects (optionally "ready": false for a drive without a
// medium), in the order given, so tests can stand up any set of cards without mounting one.
#pragma once

#include <QString>

#include <vector>

namespace kov {

struct Volume {
    QString root;   // the volume's root folder
    QString label;  // the volume label, empty when it has none
    bool ready = true;  // false: no medium, its information cannot be read
};

// The system's volumes (QStorageInfo), or the list of KOV_VOLUMES when that is set. A
// KOV_VOLUMES file that cannot be read gives an empty list and a warning on stderr.
std::vector<Volume> MountedVolumes();

// The volumes of a KOV_VOLUMES file. False (with a reason) when it cannot be read or parsed.
bool ReadVolumeList(const QString& path, std::vector<Volume>* volumes, QString* error);

}  // namespace kov
