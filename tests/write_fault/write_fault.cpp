// Preloaded into a program under test (LD_PRELOAD): its first write into one of the program's
// temporary files (a name holding ".kovtmp-") kills it on the spot (KOV_WRITE_FAULT=kill) or
// fails as a full disk does (KOV_WRITE_FAULT=full, every such write). Everything else is
// written as usual.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Mode { kNone, kKill, kFull };

Mode mode() {
    static const Mode m = [] {
        const char* v = std::getenv("KOV_WRITE_FAULT");
        if (!v) return kNone;
        if (std::strcmp(v, "kill") == 0) return kKill;
        if (std::strcmp(v, "full") == 0) return kFull;
        return kNone;
    }();
    return m;
}

bool into_temporary_file(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    return std::strstr(target, ".kovtmp-") != nullptr;
}

// True when the write is answered here (errno set).
bool fault(int fd) {
    if (mode() == kNone || !into_temporary_file(fd)) return false;
    if (mode() == kKill) ::raise(SIGKILL);
    errno = ENOSPC;
    return true;
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return fault(fd) ? -1 : next(fd, buf, n);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static const auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return fault(fd) ? -1 : next(fd, iov, count);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return fault(fd) ? -1 : next(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return fault(fd) ? -1 : next(fd, buf, n, at);
}

}  // extern "C"
