#pragma once
// SHA-256 of a record's bytes: the name a record keeps wherever it is copied (library, bookmarks,
// evidence packs, privacy tracks).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kov {

// Incremental SHA-256 (OpenSSL's EVP digest).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the object starts over afterwards.
    std::string FinalHex();

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

// The SHA-256 of a whole file as 64 lower-case hex digits, or nothing with `error` set
// ("cannot open: ...", "read error: ...").
std::optional<std::string> Sha256OfFile(const std::string& path, std::string* error = nullptr,
                                        std::uint64_t* size = nullptr);

// The user's data folder for this program ($XDG_DATA_HOME/kov-manager, else
// ~/.local/share/kov-manager), made when missing; empty when neither variable is set or it
// cannot be made. KOV_DATA_DIR names another folder (tests, portable use).
std::string UserDataDir();

}  // namespace kov
