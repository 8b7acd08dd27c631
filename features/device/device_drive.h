// The device drive: the recorder's card, found by its volume label among the mounted volumes,
// or named by the user (kov-manager --card DIR, or KOV_CARD=DIR), which then wins.
#pragma once

#include <QString>

#include <vector>

#include "platform/qt/volumes.h"

namespace kov {

// The label the recorder gives its card.
inline constexpr char16_t kDeviceLabel[] = u"KOV R3";

// True when a volume label names the recorder's card. The recorder's own software compares
// only the first five bytes of the UTF-16 text: the first two characters and the low byte of
// the third, ASCII case ignored. So "kov r3" and "KOVX" match and "KO" does not.
bool IsDeviceLabel(const QString& label);

// The card folder the user named (the command line's --card); empty clears it. It wins over
// KOV_CARD, which wins over the label scan.
void SetCardFolder(const QString& folder);
QString CardFolder();

// The root folder of the recorder's card, or empty when there is none. A card folder named by
// the user is the answer when it is an existing folder, and no card otherwise (never another
// card in its place). Else the first ready volume, in the system's order, with the label.
QString FindDeviceDrive();
// The same scan over a given list (no named folder considered).
QString FindDeviceDrive(const std::vector<Volume>& volumes);

// Whether FindDeviceDrive finds a card.
bool IsDevicePresent();

// The folder named by --card or KOV_CARD, or empty.
QString NamedCardFolder();

}  // namespace kov
