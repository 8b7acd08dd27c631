#include "platform/posix_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kov {

std::string errno_text(int err) { return std::strerror(err ? err : EIO); }

namespace {

// One loop for write and pwrite: `at` < 0 writes at the file position.
bool write_loop(int fd, const void* data, size_t size, int64_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = at < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
        if (at >= 0) at += n;
    }
    return true;
}

// One loop for read and pread: `at` < 0 reads at the file position.
size_t read_loop(int fd, void* data, size_t size, int64_t at, int* err) {
    auto* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    int why = 0;
    while (done < size) {
        const ssize_t n = at < 0 ? ::read(fd, out + done, size - done)
                                 : ::pread(fd, out + done, size - done, off_t(at + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    if (err) *err = why;
    return done;
}

void set_error(std::string* error, const char* what, int err) {
    if (error) *error = std::string(what) + errno_text(err);
}

}  // namespace

bool write_all(int fd, const void* data, size_t size) { return write_loop(fd, data, size, -1); }

bool pwrite_all(int fd, const void* data, size_t size, uint64_t offset) {
    return write_loop(fd, data, size, int64_t(offset));
}

size_t read_full(int fd, void* data, size_t size, int* err) { return read_loop(fd, data, size, -1, err); }

size_t pread_full(int fd, void* data, size_t size, uint64_t offset, int* err) {
    return read_loop(fd, data, size, int64_t(offset), err);
}

bool copy_file_data(int in, int out, uint64_t* copied,
                    const std::function<void(uint64_t copied)>& on_piece, std::string* error) {
    static constexpr size_t kPiece = 8u << 20;
    bool kernel = true;
    std::unique_ptr<uint8_t[]> buf;
    for (;;) {
        if (kernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
            if (n > 0) {
                *copied += uint64_t(n);
                if (on_piece) on_piece(*copied);
                continue;
            }
            if (n == 0) return true;
            if (errno == EINTR) continue;
            if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EPERM) {
                kernel = false;  // nothing was copied by the failing call
                continue;
            }
            set_error(error, "cannot copy: ", errno);
            return false;
        }
        if (!buf) buf.reset(new uint8_t[kPiece]);
        const ssize_t n = ::read(in, buf.get(), kPiece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            set_error(error, "cannot read: ", errno);
            return false;
        }
        if (n == 0) return true;
        if (!write_all(out, buf.get(), size_t(n))) {
            set_error(error, "cannot write: ", errno);
            return false;
        }
        *copied += uint64_t(n);
        if (on_piece) on_piece(*copied);
    }
}

}  // namespace kov
