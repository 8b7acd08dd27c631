#include "platform/disk_links.h"

#include <cstdio>
#include <filesystem>

namespace kov {

std::string DiskLinkName(const std::string& folder, const std::string& device) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code link_ec;
        if (std::filesystem::canonical(e.path(), link_ec).string() != device || link_ec) continue;
        const std::string raw = e.path().filename().string();
        std::string name;
        for (size_t i = 0; i < raw.size(); ++i) {
            unsigned value = 0;
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' &&
                std::sscanf(raw.substr(i + 2, 2).c_str(), "%2x", &value) == 1) {
                name += char(value);
                i += 3;
            } else {
                name += raw[i];
            }
        }
        return name;
    }
    return {};
}

void DiskNamesOf(const std::string& device, std::string* label, std::string* uuid) {
    label->clear();
    uuid->clear();
    if (device.rfind("/dev/", 0) != 0) return;  // no block device: no label or UUID
    std::error_code ec;
    const std::string real = std::filesystem::canonical(device, ec).string();
    if (ec) return;
    *label = DiskLinkName("/dev/disk/by-label", real);
    *uuid = DiskLinkName("/dev/disk/by-uuid", real);
}

}  // namespace kov
