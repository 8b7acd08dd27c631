#include "platform/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_mode.h"
#include "platform/posix_io.h"

namespace kov {

namespace {

constexpr char kMark[] = ".kovtmp-";
constexpr size_t kMarkSize = sizeof kMark - 1;
constexpr size_t kUniqueSize = 6;  // mkostemp's XXXXXX

bool is_unique_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The folder of a path and the path's folder part with its slash ("" for a bare name).
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
std::string prefix_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A process of that id runs on this machine (a signal could reach it, or it exists under
// another user).
bool process_alive(long pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes `name` of the folder `dir_fd` when it is a regular file of this user that nobody
// holds a lock on; the lock is held across the removal.
bool remove_unlocked_at(int dir_fd, const char* name) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held {};
    // A file system without locks cannot tell us the writer is gone: the file stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        held.st_ino == st.st_ino && held.st_dev == st.st_dev)
        removed = ::unlinkat(dir_fd, name, 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

long FolderNameMax(const std::string& folder) {
    errno = 0;
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : 255;
}

std::string TempFileName(const std::string& final_name, long pid, const std::string& unique,
                         long name_max) {
    const std::string suffix = kMark + std::to_string(pid) + "-" + unique;
    const long room = name_max - 1 - long(suffix.size());
    size_t keep = room > 0 ? std::min(final_name.size(), size_t(room)) : 0;
    // Never end inside a UTF-8 sequence: back up to the start of the cut character.
    if (keep < final_name.size())
        while (keep > 0 && (static_cast<unsigned char>(final_name[keep]) & 0xC0) == 0x80) --keep;
    return "." + final_name.substr(0, keep) + suffix;
}

bool ParseTempFileName(const std::string& name, long* pid) {
    if (name.size() < 1 + kMarkSize + 1 + 1 + kUniqueSize || name[0] != '.') return false;
    const size_t mark = name.rfind(kMark);
    if (mark == std::string::npos || mark < 1) return false;
    const size_t digits = mark + kMarkSize;
    const size_t dash = name.size() - kUniqueSize - 1;
    if (dash <= digits || name[dash] != '-') return false;
    if (dash - digits > 9) return false;
    long value = 0;
    for (size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
    }
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (!is_unique_char(name[i])) return false;
    if (pid) *pid = value;
    return true;
}

int RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    const long self = long(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        long pid = 0;
        if (ParseTempFileName(e->d_name, &pid) && pid != self && !process_alive(pid))
            stale.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string& name : stale)
        if (remove_unlocked_at(::dirfd(dir), name.c_str())) ++removed;
    ::closedir(dir);
    return removed;
}

bool RemoveIfUnlocked(const std::string& path) {
    const int dir_fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool removed = !name.empty() && remove_unlocked_at(dir_fd, name.c_str());
    ::close(dir_fd);
    return removed;
}

TempFile::~TempFile() { Discard(); }

bool TempFile::Create(const std::string& final_path, std::string* error, mode_t mode) {
    Discard();
    final_ = final_path;
    const size_t slash = final_path.rfind('/');
    const std::string name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    if (name.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    // A rename would put the file in place of a device or a pipe (as root even of /dev/full).
    struct stat st {};
    if (::stat(final_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error) *error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        return false;
    }
    const std::string folder = folder_of(final_path);
    RemoveStaleTempFiles(folder);
    std::string tmpl = prefix_of(final_path) +
                       TempFileName(name, long(::getpid()), "XXXXXX", FolderNameMax(folder));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno_text(errno);
        return false;
    }
    // mkostemp makes the file private; the result is an ordinary file of the user's.
    ::fchmod(fd, NewFileMode(mode));
    // Held until the file is closed: while it is, nobody takes the file for a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    temp_ = tmpl;
    return true;
}

bool TempFile::Close(std::string* error) {
    if (fd_ < 0) return true;
    bool ok = true;
    int err = 0;
    // Flushed before the rename, so that the final name never points at bytes still in memory;
    // a delayed write error (a full network share) shows here, not later.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        err = errno;
    }
    if (::close(fd_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    fd_ = -1;
    if (!ok && error) *error = errno_text(err);
    return ok;
}

bool TempFile::CommitReplacing(std::string* error) {
    if (temp_.empty()) {
        if (error) *error = "no temporary file";
        return false;
    }
    if (!Close(error)) {
        Discard();
        return false;
    }
    if (::rename(temp_.c_str(), final_.c_str()) != 0) {
        if (error) *error = errno_text(errno);
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

bool TempFile::CommitNew(std::string* error, int* err_no) {
    if (err_no) *err_no = 0;
    auto fail = [&](int err) {
        if (error) *error = errno_text(err);
        if (err_no) *err_no = err;
        Discard();
        return false;
    };
    if (temp_.empty()) return fail(ENOENT);
    if (!Close(error)) {
        Discard();
        return false;
    }
    // A second name for the finished file, made only when the name is free.
    if (::link(temp_.c_str(), final_.c_str()) == 0) {
        Discard();
        return true;
    }
    if (errno == EEXIST) return fail(EEXIST);
    // File systems without hard links (FAT on a stick): a rename that refuses to replace.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE) == 0) {
        temp_.clear();
        return true;
    }
    if (errno == EEXIST) return fail(EEXIST);
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return fail(errno);
    // Last resort: claim the name with an empty file, then move the picture over our own claim.
    const int claim = ::open(final_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return fail(errno);
    ::close(claim);
    if (::rename(temp_.c_str(), final_.c_str()) != 0) {
        const int err = errno;
        ::unlink(final_.c_str());  // our empty claim
        return fail(err);
    }
    temp_.clear();
    return true;
}

void TempFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace kov
