#include "features/device/device_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix_io.h"
#include "platform/temp_file.h"

namespace kov {

std::array<uint8_t, 16> DeviceFileHeader(uint8_t kind) {
    std::array<uint8_t, 16> h{};
    h[0] = 0x01;
    h[1] = 0x00;
    h[2] = 0xFE;
    h[3] = 0xFF;
    h[4] = kind;
    return h;
}

LocalTime CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

std::array<uint8_t, 22> BuildTimeCommand(const LocalTime& t) {
    std::array<uint8_t, 22> bytes{};
    const auto h = DeviceFileHeader(kKindTime);
    std::memcpy(bytes.data(), h.data(), h.size());
    bytes[16] = uint8_t((t.year + 48) & 0xFF);
    bytes[17] = uint8_t(t.month);
    bytes[18] = uint8_t(t.day);
    bytes[19] = uint8_t(t.hour);
    bytes[20] = uint8_t(t.minute);
    bytes[21] = uint8_t(t.second);
    return bytes;
}

std::array<uint8_t, 16> BuildFormatCommand() { return DeviceFileHeader(kKindFormat); }

std::string CardPath(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

namespace {

// Writes the whole buffer to a new file at `path`; false with the reason otherwise. The file is
// locked while it is written, so that another writer (a second window) neither writes into it
// at the same time nor takes it for a leftover.
bool write_whole(const std::string& path, const uint8_t* data, std::size_t size,
                 std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno_text(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        *error = "another program is writing " + path;
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        *error = errno_text(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    if (!write_all(fd, data, size)) {
        *error = errno_text(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    // A card reader may hold the bytes in a cache; only a flushed file is really on the card.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        *error = errno_text(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        *error = errno_text(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: not every file system syncs a folder
    ::close(fd);
}

}  // namespace

bool WriteCardFile(const std::string& folder, const char* name, const uint8_t* data,
                   std::size_t size, std::string* error) {
    // A setup file left by a writer that was killed before its rename: nobody holds it now.
    RemoveIfUnlocked(CardPath(folder, kSetupTempName));
    if (!write_whole(CardPath(folder, name), data, size, error)) return false;
    sync_folder(folder);
    return true;
}

bool ReplaceCardFile(const std::string& folder, const char* name, const char* temp_name,
                     const uint8_t* data, std::size_t size, std::string* error) {
    const std::string temp = CardPath(folder, temp_name);
    if (!write_whole(temp, data, size, error)) return false;
    if (::rename(temp.c_str(), CardPath(folder, name).c_str()) != 0) {
        *error = errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

}  // namespace kov
