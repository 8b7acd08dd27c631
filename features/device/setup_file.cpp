#include "features/device/setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "features/device/device_files.h"
#include "platform/posix_io.h"

namespace kov {

namespace {
constexpr std::size_t kSettingsOffset = 20;
constexpr uint8_t kSetupMark[4] = {0xFE, 0xDC, 0x12, 0x36};
}  // namespace

void ReadSetupBytes(const uint8_t* data, std::size_t size, SetupRecord* record) {
    uint8_t b[12] = {};
    // The test also keeps size - kSettingsOffset from wrapping round. With 25 bytes, five are
    // copied and b[5] to b[11] stay 0.
    if (size > kSettingsOffset) {
        std::memcpy(b, data + kSettingsOffset, std::min<std::size_t>(12, size - kSettingsOffset));
    }
    // Bytes 1, 3 and 25 give 1 | 6 | 400 = 407 in the low nine bits.
    record->option = (record->option & ~0x1FFu) | (uint32_t(b[2] & 0x1F) << 4) |
                     (uint32_t(b[1] & 7) << 1) | uint32_t(b[0] & 1);
    record->x = b[3];
    record->y = b[4];
    record->z = b[5];
    record->switches = (record->switches & ~0x3Fu) | uint32_t(b[6] & 1) |
                       (uint32_t(b[7] & 1) << 1) | (uint32_t(b[8] & 1) << 2) |
                       (uint32_t(b[9] & 3) << 3) | (uint32_t(b[10] & 1) << 5);
    record->backup = b[11];
}

bool ReadSetupFile(const std::string& path, SetupRecord* record) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only the first 32 bytes count; the rest of a larger file is never looked at.
    uint8_t head[kSettingsOffset + 12] = {};
    int err = 0;
    const std::size_t got = read_full(fd, head, sizeof head, &err);
    ::close(fd);
    if (err != 0) return false;
    ReadSetupBytes(head, got, record);
    return true;
}

std::array<uint8_t, kSetupFileSize> BuildSetupImage(const SetupRecord& record) {
    std::array<uint8_t, kSetupFileSize> image{};
    const auto header = DeviceFileHeader(kKindSetup);
    std::memcpy(image.data(), header.data(), header.size());
    std::memcpy(image.data() + 16, kSetupMark, sizeof kSetupMark);
    image[20] = uint8_t(record.option & 1);
    image[21] = uint8_t((record.option >> 1) & 7);
    image[22] = uint8_t((record.option >> 4) & 0x1F);
    image[23] = record.x;
    image[24] = record.y;
    image[25] = record.z;
    image[26] = uint8_t(record.switches & 1);
    image[27] = uint8_t((record.switches >> 1) & 1);
    image[28] = uint8_t((record.switches >> 2) & 1);
    image[29] = uint8_t((record.switches >> 3) & 3);
    image[30] = uint8_t((record.switches >> 5) & 1);
    image[31] = record.backup;
    return image;
}

}  // namespace kov
