#include "engine/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_io.h"

namespace kov {

FileIO::~FileIO() { close(); }

bool FileIO::open(const std::string& path) {
    close();
    int fd;
    // Non-blocking, so that a named pipe does not wait for a writer before it is refused below.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The flag mattered only for the opening; failing to clear it is not treated as an error.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    return true;
}

void FileIO::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    position_ = 0;
}

uint32_t FileIO::read(void* buffer, uint32_t count) {
    if (fd_ < 0 || count == 0) return 0;
    const auto done = static_cast<uint32_t>(pread_full(fd_, buffer, count, uint64_t(position_)));
    position_ += done;
    return done;
}

bool FileIO::seek(int origin, int64_t offset) {
    if (fd_ < 0) return false;
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return false;
        base = st.st_size;
        break;
    }
    default: return false;
    }
    int64_t target;
    // Overflow is tested before the sign, so a huge offset cannot wrap into a plausible target.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return false;
    position_ = target;
    return true;
}

int64_t FileIO::size() {
    if (fd_ < 0) return 0;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

}  // namespace kov
