#pragma once
// Files written under a temporary name beside their final name and moved into place only when
// complete. Every writer of the program uses this one scheme, so that a writer killed before its
// rename leaves a file that is recognisably ours:
//
//     .NAME.kovtmp-PID-XXXXXX
//
// NAME is the final name, shortened when the whole name would pass the folder's name limit;
// PID is the writing process; the writer holds an exclusive flock on the file while it lives.
// Making a temporary file removes the stale ones of its folder first: ours by name and owner,
// their process gone and their lock free. Anything else of a similar name is left alone.
#include <sys/types.h>

#include <string>

namespace kov {

class TempFile {
public:
    TempFile() = default;
    ~TempFile();  // removes the temporary file unless it was committed
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the temporary file beside `final_path`, open for writing and locked, with `mode`
    // less the umask. False with the system's reason in `error`, or when `final_path` is there
    // and is no regular file (a device, a pipe, a folder: never replaced).
    bool Create(const std::string& final_path, std::string* error, mode_t mode = 0666);

    int fd() const { return fd_; }  // -1 once closed
    const std::string& path() const { return temp_; }
    const std::string& final_path() const { return final_; }

    // Flushes the file to the device and closes it; a write-back error is reported here.
    bool Close(std::string* error);
    // Closes the file (as Close) and moves it over the final name.
    bool CommitReplacing(std::string* error);
    // Closes the file (as Close) and gives it the final name only when no file has that name;
    // `err_no` gets EEXIST when one has (nothing is replaced, the temporary file is removed).
    bool CommitNew(std::string* error, int* err_no = nullptr);
    // Removes the temporary file (also done by the destructor).
    void Discard();

private:
    std::string final_, temp_;
    int fd_ = -1;
};

// The temporary name of `final_name` (a file name without folder) for process `pid` and the
// six characters `unique`, its NAME part cut (at a character boundary) so that the whole name
// has at most `name_max` bytes.
std::string TempFileName(const std::string& final_name, long pid, const std::string& unique,
                         long name_max);

// True when `name` has the pattern above; `pid` gets its process id.
bool ParseTempFileName(const std::string& name, long* pid);

// Removes the stale temporary files of `folder` (see above); returns how many went.
int RemoveStaleTempFiles(const std::string& folder);

// For a temporary file whose name a device's protocol fixes: removes `path` when it is a
// regular file of ours and no writer holds its lock. True when it was removed.
bool RemoveIfUnlocked(const std::string& path);

// The longest file name the folder takes (pathconf), 255 when it does not say.
long FolderNameMax(const std::string& folder);

}  // namespace kov
