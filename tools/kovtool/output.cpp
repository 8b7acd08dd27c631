/*
 * Writes to standard output and remembers the first failure in g_failure, after which out and outf
 * write nothing more. finish_output must be the last call, as it closes the stream.
 */
#include "tools/kovtool/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/kovtool/command.h"

namespace kovtool {

namespace {

int g_failure = 0;  // errno of the first failed write, 0 while none failed

// Relies on the caller clearing errno before the write; a failure that sets none is kept as EIO.
bool note(bool ok) {
    if (!ok && g_failure == 0) g_failure = errno ? errno : EIO;
    return ok;
}

}  // namespace

bool out(std::string_view text) {
    if (g_failure) return false;
    errno = 0;
    return note(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

bool outf(const char* format, ...) {
    if (g_failure) return false;
    errno = 0;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(stdout, format, args);
    va_end(args);
    return note(n >= 0);
}

bool output_ok() { return g_failure == 0 && !std::ferror(stdout); }

int finish_output(int status) {
    errno = 0;
    // Buffered text can fail as late as the flush or the close, so both are checked.
    note(std::fflush(stdout) == 0);
    if (std::ferror(stdout)) note(false);
    errno = 0;
    note(std::fclose(stdout) == 0);
    if (!g_failure) return status;
    std::fprintf(stderr, "kovtool: standard output: %s\n", std::strerror(g_failure));
    // A command that failed by itself keeps its own status.
    return status == kOk ? kBadInput : status;
}

}  // namespace kovtool
