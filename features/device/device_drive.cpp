/*
 * Decides which folder is the card. A folder set by the program comes first, then the one in
 * KOV_CARD, and only without either are the mounted volumes searched by label. The search result
 * is not kept, so a card put in or taken out is noticed at the next call. An empty string means no
 * card.
 */
#include "features/device/device_drive.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstdint>

namespace kov {
namespace {

QString& card_folder() {
    static QString folder;
    return folder;
}

uint8_t ascii_lower(uint8_t b) { return (b >= 'A' && b <= 'Z') ? uint8_t(b + 32) : b; }

// The first five bytes of a UTF-16LE text, zero after its end.
std::array<uint8_t, 5> first_five_bytes(const char16_t* text, qsizetype length) {
    std::array<uint8_t, 5> bytes{};
    for (int i = 0; i < 5; ++i) {
        // Two bytes per character, so five bytes cover two characters and the low byte of the
        // third.
        const qsizetype unit = i / 2;
        if (unit >= length) break;
        const char16_t c = text[unit];
        bytes[i] = (i % 2 == 0) ? uint8_t(c & 0xFF) : uint8_t(c >> 8);
    }
    return bytes;
}

}  // namespace

// Compares only those five bytes, ignoring ASCII case, so whatever follows them in the label does
// not matter.
bool IsDeviceLabel(const QString& label) {
    const auto have = first_five_bytes(reinterpret_cast<const char16_t*>(label.utf16()),
                                       label.size());
    const auto want = first_five_bytes(kDeviceLabel, std::char_traits<char16_t>::length(kDeviceLabel));
    for (int i = 0; i < 5; ++i) {
        if (ascii_lower(have[i]) != ascii_lower(want[i])) return false;
    }
    return true;
}

void SetCardFolder(const QString& folder) { card_folder() = folder; }
QString CardFolder() { return card_folder(); }

QString NamedCardFolder() {
    if (!card_folder().isEmpty()) return card_folder();
    return qEnvironmentVariable("KOV_CARD");
}

QString FindDeviceDrive(const std::vector<Volume>& volumes) {
    for (const Volume& v : volumes) {
        if (v.ready && IsDeviceLabel(v.label)) return v.root;
    }
    return QString();
}

QString FindDeviceDrive() {
    const QString named = NamedCardFolder();
    if (!named.isEmpty()) {
        const QFileInfo info(named);
        // A named folder that does not exist gives no card; the volumes are not tried instead.
        return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    }
    return FindDeviceDrive(MountedVolumes());
}

bool IsDevicePresent() { return !FindDeviceDrive().isEmpty(); }

}  // namespace kov
