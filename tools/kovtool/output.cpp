#include "tools/kovtool/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/kovtool/command.h"

namespace kovtool {

namespace {

int g_failure = 0;  // errno of the first failed write, 0 while none failed
std::string g_done_note;

void fail(int error) {
    if (g_failure == 0) g_failure = error ? error : EIO;
}

// The checked stream's writes: the reason is taken from the write that failed, as later
// calls (a flush, a close) would give another one or none.
ssize_t write_out(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            break;
        }
        done += size_t(n);
    }
    return ssize_t(done);  // short: the stream takes it as an error
}

int close_out(void*) {
    if (::close(STDOUT_FILENO) == 0) return 0;
    fail(errno);
    return -1;
}

}  // namespace

void watch_output() {
    // glibc's stdout is a plain variable, so everything written through stdio lands here.
    std::FILE* checked = fopencookie(nullptr, "w", {nullptr, write_out, nullptr, close_out});
    if (!checked) return;  // the plain stream, checked only as out() sees it
    std::setvbuf(checked, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = checked;
}

bool out(std::string_view text) {
    if (g_failure) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    fail(errno);
    return false;
}

bool outf(const char* format, ...) {
    if (g_failure) return false;
    errno = 0;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(stdout, format, args);
    va_end(args);
    if (n >= 0) return true;
    fail(errno);
    return false;
}

bool output_ok() { return g_failure == 0 && !std::ferror(stdout); }

void set_done_note(std::string note) { g_done_note = std::move(note); }

int finish_output(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(errno);
    errno = 0;
    if (std::fclose(stdout) != 0) fail(errno);
    if (!g_failure) return status;
    std::fprintf(stderr, "kovtool: standard output: %s\n", std::strerror(g_failure));
    if (!g_done_note.empty()) std::fprintf(stderr, "kovtool: %s\n", g_done_note.c_str());
    return status == kOk ? kBadInput : status;
}

}  // namespace kovtool
