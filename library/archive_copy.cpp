#include "library/archive_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/content_hash.h"
#include "platform/posix_io.h"
#include "trip/output_file.h"

namespace kov::library {

namespace fs = std::filesystem;

namespace {

std::string Errno(const std::string& what) { return what + ": " + errno_text(errno); }

bool CopyBytes(const std::string& from, const std::string& to, std::string* error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = Errno(from + ": cannot open");
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        *error = Errno(to + ": cannot open");
        ::close(in);
        return false;
    }
    uint64_t copied = 0;
    std::string why;
    bool ok = copy_file_data(in, out, &copied, {}, &why);
    if (!ok) *error = (why.rfind("cannot read", 0) == 0 ? from : to) + ": " + why;
    if (ok && ::fsync(out) != 0) {
        *error = Errno(to + ": cannot flush");
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        *error = Errno(to + ": cannot close");
        ok = false;
    }
    ::close(in);
    return ok;
}

enum class Taken { Free, File, Other };

// What holds a name, the name itself looked at (a link, also a dangling one, is not followed).
Taken WhatIsAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Taken::Free : Taken::Other;
    return S_ISREG(st.st_mode) ? Taken::File : Taken::Other;
}

// Whether the regular file at `path` (a link followed) holds the record; never opens a pipe.
bool HoldsRecord(const std::string& path, const std::string& sha256) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto there = Sha256OfFile(path);
    return there && *there == sha256;
}

// Writes `source` under a temporary name beside `final` and checks its hash; *out holds it.
bool CopyChecked(const std::string& source, const std::string& sha256, const std::string& final,
                 OutputFile* out, std::string* error) {
    if (!out->create(final, error) || !CopyBytes(source, out->temp_path(), error)) return false;
    std::string why;
    const auto written = Sha256OfFile(out->temp_path(), &why);
    if (!written || *written != sha256) {
        *error = final + ": the copy does not match the record" +
                 (written ? std::string(" (the card may be failing)") : ": " + why);
        return false;
    }
    return true;
}

// Moves `temp` to `final` only when nothing is there. 1 moved, 0 the name is taken, -1 error.
int MoveIfFree(const std::string& temp, const std::string& final, std::string* error) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0)
        return 1;
    if (errno == EEXIST) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *error = Errno(final + ": cannot move the copy there");
        return -1;
    }
    // File systems without the no-replace move: a hard link never replaces either.
    if (::link(temp.c_str(), final.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 1;
    }
    if (errno == EEXIST) return 0;
    // Neither (FAT): check and move under one lock for this process.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    if (WhatIsAt(final) != Taken::Free) return 0;
    if (std::rename(temp.c_str(), final.c_str()) != 0) {
        *error = Errno(final + ": cannot move the copy there");
        return -1;
    }
    return 1;
}

// For "a.doz", n = 1 gives "a.doz" and n = 2 gives "a-2.doz": the number goes before the
// extension, which keeps the file recognisable as a record.
std::string NumberedName(const fs::path& dir, const std::string& name, int n) {
    if (n == 1) return (dir / name).string();
    const fs::path p(name);
    return (dir / (p.stem().string() + "-" + std::to_string(n) + p.extension().string())).string();
}

}  // namespace

// The first ten characters of "2024-05-06 07:08:09" are the date, "2024-05-06".
std::string ArchiveDayFolder(const std::string& archive, LocalMs start) {
    const std::string text = LocalText(start);
    return (fs::path(archive) / (text.empty() ? std::string("undated") : text.substr(0, 10))).string();
}

bool CopyIntoArchive(const std::string& source, const std::string& sha256,
                     const std::string& archive, LocalMs start, std::string* final_path,
                     std::string* error) {
    const fs::path dir = ArchiveDayFolder(archive, start);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        *error = dir.string() + ": cannot make the folder: " + ec.message();
        return false;
    }
    const std::string name = fs::path(source).filename().string();
    OutputFile out;
    bool copied = false;
    constexpr int kNames = 10000;
    // Bounded also when names are taken and freed again under it.
    for (int n = 1, looks = 0; n <= kNames && looks < 2 * kNames; ++n, ++looks) {
        const std::string candidate = NumberedName(dir, name, n);
        const Taken there = WhatIsAt(candidate);
        if (there == Taken::File && HoldsRecord(candidate, sha256)) {  // archived before
            *final_path = candidate;
            return true;
        }
        if (there != Taken::Free) continue;  // a file, a link (even dangling), a folder, a pipe
        if (!copied) {
            if (!CopyChecked(source, sha256, candidate, &out, error)) return false;
            copied = true;
        }
        const int moved = MoveIfFree(out.temp_path(), candidate, error);
        if (moved < 0) return false;
        if (moved == 1) {
            out.discard();  // the temporary name is gone already
            *final_path = candidate;
            return true;
        }
        --n;  // taken meanwhile: look at that name again (it may be this very record)
    }
    *error = (dir / name).string() + ": no free name for the copy (" + std::to_string(kNames) +
             " numbered names are taken)";
    return false;
}

bool RepairArchiveCopy(const std::string& source, const std::string& sha256,
                       const std::string& archive_path, bool* repaired, std::string* set_aside,
                       std::string* error) {
    *repaired = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (HoldsRecord(archive_path, sha256)) return true;  // whole, or repaired meanwhile
        if (WhatIsAt(archive_path) != Taken::Free) {
            // Kept for a look, under a name that says what it is.
            int moved = 0;
            for (int n = 1; n <= 1000 && moved == 0; ++n) {
                const std::string aside = archive_path + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
                if (::renameat2(AT_FDCWD, archive_path.c_str(), AT_FDCWD, aside.c_str(),
                                RENAME_NOREPLACE) == 0) {
                    *set_aside = aside;
                    moved = 1;
                } else if (errno == ENOENT) {
                    moved = -1;  // gone meanwhile
                } else if (errno != EEXIST) {
                    *error = Errno(archive_path + ": cannot move the damaged copy aside");
                    return false;
                }
            }
            if (moved == 0) {
                *error = archive_path + ": no free name to keep the damaged copy under";
                return false;
            }
        }
        std::error_code ec;
        fs::create_directories(fs::path(archive_path).parent_path(), ec);
        OutputFile out;
        if (!CopyChecked(source, sha256, archive_path, &out, error)) return false;
        const int moved = MoveIfFree(out.temp_path(), archive_path, error);
        if (moved < 0) return false;
        if (moved == 1) {
            out.discard();
            *repaired = true;
            return true;
        }
        // Another importer put something there meanwhile: look at it again.
    }
    *error = archive_path + ": the archive copy keeps changing under the repair";
    return false;
}

}  // namespace kov::library
