/*
 * Hashes bytes with OpenSSL's SHA-256 and finds the user's data folder. Sha256OfFile streams a
 * file through one Sha256 object in blocks, so memory use doesn't grow with the file. UserDataDir
 * picks a path from the environment and has MakeDirs create it, returning an empty string on
 * failure.
 */
#include "platform/content_hash.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kov {

struct Sha256::Ctx {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>()) {
    if (!ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

// Defined here because unique_ptr can delete Ctx only where that type is complete.
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    if (size) EVP_DigestUpdate(ctx_->md, data, size);
}

std::string Sha256::FinalHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_->md, digest, &len);
    // Restarting the context lets the next Update begin a fresh digest.
    EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        // High nibble first: byte 0xAF becomes "af", so 32 digest bytes give 64 digits.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::optional<std::string> Sha256OfFile(const std::string& path, std::string* error,
                                        std::uint64_t* size) {
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f) {
        if (error) *error = std::string("cannot open: ") + std::strerror(errno);
        return std::nullopt;
    }
    Sha256 hash;
    std::vector<unsigned char> buf(1 << 20);
    std::uint64_t total = 0;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        hash.Update(buf.data(), n);
        total += n;
    }
    const bool failed = std::ferror(f);
    // Saved before fclose, which may overwrite errno.
    const int err = errno;
    std::fclose(f);
    if (failed) {
        if (error) *error = std::string("read error: ") + std::strerror(err);
        return std::nullopt;
    }
    if (size) *size = total;
    return hash.FinalHex();
}

// Creates each missing parent in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
// root slash. EEXIST also covers a plain file, hence the final check that the path is a directory.
static bool MakeDirs(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            const std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st{};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserDataDir() {
    std::string dir;
    if (const char* own = std::getenv("KOV_DATA_DIR"); own && *own) {
        dir = own;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        dir = std::string(xdg) + "/kov-manager";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::string(home) + "/.local/share/kov-manager";
    } else {
        return {};
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // A chosen folder that can't be made yields an empty string; the next variable isn't tried.
    return MakeDirs(dir) ? dir : std::string();
}

}  // namespace kov
