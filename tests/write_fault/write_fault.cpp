// Preloaded into a program under test (LD_PRELOAD): its first write into one of the program's
// temporary files (a name holding ".kovtmp-") kills it on the spot (KOV_WRITE_FAULT=kill) or
// fails as a full disk does (KOV_WRITE_FAULT=full, every such write), or sends the program a
// SIGHUP once, at the first such write or fopen, and writes on (KOV_WRITE_FAULT=hup). Everything else is
// written as usual. Writes through the system calls are caught here; a stream opened with
// fopen (whose writes glibc makes internally) is handed out over a stand-in that does the same.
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

enum Mode { kNone, kKill, kFull, kHup };

Mode mode() {
    static const Mode m = [] {
        const char* v = std::getenv("KOV_WRITE_FAULT");
        if (!v) return kNone;
        if (std::strcmp(v, "kill") == 0) return kKill;
        if (std::strcmp(v, "full") == 0) return kFull;
        if (std::strcmp(v, "hup") == 0) return kHup;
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

void hang_up_once() {
    static bool sent = false;
    if (!sent) {
        sent = true;
        ::raise(SIGHUP);
    }
}

// True when the write is answered here (errno set).
bool fault(int fd) {
    if (mode() == kNone || !into_temporary_file(fd)) return false;
    if (mode() == kHup) {
        hang_up_once();
        return false;
    }
    if (mode() == kKill) ::raise(SIGKILL);
    errno = ENOSPC;
    return true;
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

ssize_t cookie_write(void*, const char*, size_t) {
    if (mode() == kKill) ::raise(SIGKILL);
    errno = ENOSPC;
    return 0;
}
int cookie_close(void* cookie) { return std::fclose(static_cast<FILE*>(cookie)); }

FILE* faulty_stream(FILE* real_stream, const char* how) {
    if (!real_stream) return nullptr;
    cookie_io_functions_t io{};
    io.write = cookie_write;
    io.close = cookie_close;
    return ::fopencookie(real_stream, how, io);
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

FILE* fopen(const char* path, const char* how) {
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    FILE* f = next(path, how);
    if (mode() == kNone || !path || !std::strstr(path, ".kovtmp-")) return f;
    if (mode() == kHup) {
        hang_up_once();
        return f;
    }
    return faulty_stream(f, how);
}

FILE* fopen64(const char* path, const char* how) {
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
    FILE* f = next(path, how);
    if (mode() == kNone || !path || !std::strstr(path, ".kovtmp-")) return f;
    if (mode() == kHup) {
        hang_up_once();
        return f;
    }
    return faulty_stream(f, how);
}

}  // extern "C"
