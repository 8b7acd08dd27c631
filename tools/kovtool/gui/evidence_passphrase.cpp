// The signing key's passphrase for `kovtool evidence --sign`: from a file descriptor or the
// terminal, never from the command line, and never echoed.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/kovtool/gui/evidence_command.h"

namespace kovtool::evidence_cmd {

namespace {

// One line from `fd`, without its line break.
bool read_line(int fd, std::string* out) {
    out->clear();
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) return false;
        if (n == 0 || c == '\n') return true;
        *out += c;
    }
}

bool key_is_encrypted(const std::string& key_pem) {
    std::ifstream in(key_pem);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("ENCRYPTED") != std::string::npos;
}

}  // namespace

bool read_passphrase(kov::EvidenceSigning* s, int fd, std::string* error) {
    const bool needed = !s->pkcs12.empty() || key_is_encrypted(s->key_pem);
    if (!needed && fd < 0) return true;
    if (fd >= 0) {
        if (!read_line(fd, &s->passphrase)) {
            *error = "--passphrase-fd " + std::to_string(fd) + ": cannot read the passphrase";
            return false;
        }
        return true;
    }
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *error = "the key needs a passphrase: give --passphrase-fd N or run on a terminal";
        return false;
    }
    const std::string prompt = "Passphrase for " + (s->pkcs12.empty() ? s->key_pem : s->pkcs12) + ": ";
    (void)!::write(tty, prompt.data(), prompt.size());
    struct termios old {};
    const bool term = ::tcgetattr(tty, &old) == 0;
    if (term) {
        struct termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const bool ok = read_line(tty, &s->passphrase);
    if (term) ::tcsetattr(tty, TCSAFLUSH, &old);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    if (!ok) *error = "cannot read the passphrase from the terminal";
    return ok;
}

}  // namespace kovtool::evidence_cmd
