#include "features/output/record_copy.h"
#include "platform/posix_io.h"
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace kov {

namespace {

// Sole owner of a descriptor, closed on every return path. Copying is deleted because two owners
// would close the same number twice, perhaps after it had been reused for another file.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllWritten(const std::vector<BackupOutcome>& outcomes) {
    for (const BackupOutcome& o : outcomes)
        if (!o.ok) return false;
    return true;
}

bool CopyFileReplacing(const std::string& source, const std::string& dest, std::string* error,
                       const std::function<void(uint64_t copied, int64_t size)>& on_copied) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        *error = errno == ENOENT ? "no such file" : "cannot open: " + errno_text(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        return false;
    }
    TempFile out;
    std::string why;
    if (!out.Create(dest, &why, st.st_mode & 0777)) {
        *error = "cannot write into the folder: " + why;
        return false;
    }
    uint64_t copied = 0;
    std::function<void(uint64_t)> on_piece;
    if (on_copied) on_piece = [&](uint64_t n) { on_copied(n, int64_t(st.st_size)); };
    bool ok = copy_file_data(in.get(), out.fd(), &copied, on_piece, error);
    // A record cut short meanwhile (a card pulled out) would give a copy that only looks whole.
    if (ok && copied < uint64_t(st.st_size)) {
        *error = "the record was cut short while it was copied (" + std::to_string(copied) +
                 " of " + std::to_string(st.st_size) + " bytes)";
        ok = false;
    }
    if (ok && !out.Close(&why)) {
        *error = "cannot write: " + why;
        ok = false;
    }
    if (ok && !out.CommitReplacing(&why)) {
        *error = "cannot replace the file: " + why;
        ok = false;
    }
    return ok;
}

bool CopyFileIfAbsent(const std::string& source, const std::string& dest_folder,
                      const std::string& name) {
    const std::string dest = dest_folder + "/" + name;
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::access(dest.c_str(), F_OK) == 0) return false;  // there already
    TempFile out;
    std::string error;
    if (!out.Create(dest, &error, st.st_mode & 0777)) return false;
    uint64_t copied = 0;
    const bool ok = copy_file_data(in.get(), out.fd(), &copied, {}, &error) &&
                    copied >= uint64_t(st.st_size);
    // Never replaces a file that appeared meanwhile.
    return ok && out.CommitNew(&error);
}

// Returns one outcome per source in list order, also after a stop: the remaining records are then
// marked cancelled with their would-be destination.
std::vector<BackupOutcome> CopyRecords(const std::vector<std::string>& sources,
                                       const std::string& dest_folder, const BackupHooks& hooks) {
    std::vector<BackupOutcome> outcomes;
    outcomes.reserve(sources.size());
    const int64_t total = int64_t(sources.size());
    uint64_t number = 1;
    bool stopped = false;
    for (const std::string& source : sources) {
        BackupOutcome o;
        o.source = source;
        const std::string name = FileNameOf(source);
        o.dest = dest_folder + "/" + name;
        // Once a stop has been seen, `stopped` holds it for the rest of the list and the hook is
        // not asked again.
        if (stopped || (hooks.stop_requested && hooks.stop_requested())) {
            stopped = true;
            o.cancelled = true;
            o.error = "not copied: the backup was stopped";
            outcomes.push_back(std::move(o));
            continue;
        }
        if (hooks.on_file) hooks.on_file(name);
        // The number is sent before the copy starts: with 4 records the first report is 1 of 4,
        // which the progress dialog shows as 25%.
        if (hooks.on_progress) hooks.on_progress(number, total);
        ++number;

        std::error_code ec;
        // equivalent() compares the files themselves, not the spelling of the paths, so a folder
        // reached through a symbolic link is recognised too. Testing for existence first keeps the
        // usual case of a new file out of it, and `ec` keeps both calls from throwing.
        if (std::filesystem::exists(o.dest, ec) && std::filesystem::equivalent(source, o.dest, ec)) {
            o.error = "not copied: the backup folder is the record's own folder";
        } else {
            o.ok = CopyFileReplacing(source, o.dest, &o.error, hooks.on_copied);
        }
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

}  // namespace kov
