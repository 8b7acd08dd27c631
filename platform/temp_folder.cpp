#include "platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/file_mode.h"
#include "platform/temp_file.h"

namespace kov {

namespace {

std::string reason(int err) { return std::strerror(err ? err : EIO); }

std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool process_gone(long pid) {
    if (pid <= 0 || pid > INT_MAX) return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void sync_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);  // links are removed, never followed
    return !ec;
}

int RemoveStaleTempFolders(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    const long self = long(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        long pid = 0;
        if (ParseTempFileName(e->d_name, &pid) && pid != self && process_gone(pid))
            stale.emplace_back(e->d_name);
    }
    int removed = 0;
    for (const std::string& name : stale) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const int fd = ::openat(::dirfd(dir), name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        // Held across the removal; a file system without locks keeps the folder.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            held.st_ino == st.st_ino && held.st_dev == st.st_dev &&
            RemoveTree((folder.empty() ? std::string(".") : folder) + "/" + name))
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

TempFolder::~TempFolder() { Discard(); }

bool TempFolder::Create(const std::string& final_path, std::string* error) {
    Discard();
    std::string path = final_path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        if (error) *error = "no folder name";
        return false;
    }
    const std::string parent = parent_of(path);
    RemoveStaleTempFolders(parent);
    std::string tmpl = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                       TempFileName(name, long(::getpid()), "XXXXXX", FolderNameMax(parent));
    if (!::mkdtemp(tmpl.data())) {
        if (error) *error = reason(errno);
        return false;
    }
    const int fd = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ::rmdir(tmpl.c_str());
        if (error) *error = reason(err);
        return false;
    }
    // mkdtemp makes the folder private; the finished one is an ordinary folder of the user's.
    ::fchmod(fd, NewFileMode(0777));
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    final_ = path;
    temp_ = tmpl;
    return true;
}

bool TempFolder::Commit(std::string* error, int* err_no) {
    if (err_no) *err_no = 0;
    if (temp_.empty()) {
        if (error) *error = "no temporary folder";
        return false;
    }
    // Every file in it was flushed when it was written; its entries are flushed here.
    ::fsync(fd_);
    if (::rename(temp_.c_str(), final_.c_str()) != 0) {
        const int err = errno;
        if (error) *error = reason(err);
        if (err_no) *err_no = err;
        return false;
    }
    sync_folder(parent_of(final_));
    temp_.clear();
    ::close(fd_);
    fd_ = -1;
    return true;
}

void TempFolder::Discard() {
    if (!temp_.empty()) {
        RemoveTree(temp_);
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace kov
