#pragma once
// A folder written under a temporary name beside its final name and renamed into place only
// when whole, with the same scheme as the temporary files (platform/temp_file.h):
//
//     .NAME.kovtmp-PID-XXXXXX/
//
// The writer holds an exclusive flock on the folder while it lives. Making one removes the
// stale temporary folders beside it first: ours by name and owner, their process gone and their
// lock free.
#include <string>

namespace kov {

class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder();  // removes the folder and everything in it unless it was committed
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes the temporary folder beside `final_path` (whose parent must exist), locked.
    // False with the system's reason.
    bool Create(const std::string& final_path, std::string* error);
    const std::string& path() const { return temp_; }
    const std::string& final_path() const { return final_; }

    // Flushes the folder's entries and renames it to the final name, which must not exist or be
    // an empty folder (replaced). `err_no` gets the rename's error (ENOTEMPTY, EEXIST: a folder
    // with something in it is there).
    bool Commit(std::string* error, int* err_no = nullptr);
    // Removes the folder and all in it (also done by the destructor).
    void Discard();

private:
    std::string final_, temp_;
    int fd_ = -1;  // the folder, locked
};

// Removes the stale temporary folders of `folder` (see above) with all they hold; returns how
// many went.
int RemoveStaleTempFolders(const std::string& folder);

// Removes a folder and everything under it without following links; false if something stayed.
bool RemoveTree(const std::string& path);

}  // namespace kov
