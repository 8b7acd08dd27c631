#pragma once
// The folder of an evidence pack. It is written as a hidden temporary folder beside its final
// name (platform/temp_folder.h) and renamed to that name only when whole, so the final folder
// either does not exist or holds a whole pack; a failure, a stop or a kill leaves only the
// temporary folder, which the next pack beside it removes. The records are copied byte for byte
// and verified by reading the copy back; SHA256SUMS lists every other file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/temp_folder.h"

namespace kov {

struct EvidenceRecordCopy {
    std::string source;    // the record as given
    std::string relative;  // "records/NAME" inside the pack
    std::string sha256;    // of the bytes read, equal to the copy's
    uint64_t size = 0;
};

inline constexpr const char* kEvidenceSumsName = "SHA256SUMS";

class EvidenceFolder {
public:
    EvidenceFolder() = default;
    ~EvidenceFolder();  // removes what it wrote unless Commit succeeded
    EvidenceFolder(const EvidenceFolder&) = delete;
    EvidenceFolder& operator=(const EvidenceFolder&) = delete;

    // Starts the pack for `dir`, which must not exist (its parent must) or be an empty folder.
    // An existing folder with anything in it, or a file, is refused. False with a message
    // naming it.
    bool Open(const std::string& dir, std::string* error);
    const std::string& dir() const { return dir_; }
    // Where a file of the pack is written now (inside the temporary folder).
    std::string PathOf(const std::string& relative) const;

    // Copies the record to records/ under its own name (a second record of the same name
    // gets "_2" before its extension), hashing the record as it is read and reading the copy
    // back as it is written, and checks that both give the same SHA-256 and length (a record
    // that changes while it is copied fails). `progress` gets the bytes copied.
    bool CopyRecord(const std::string& source, EvidenceRecordCopy* out,
                    const std::function<void(uint64_t)>& progress,
                    const std::atomic<bool>* stop, std::string* error);
    // Writes a file of the pack (under a temporary name, then renamed).
    bool WriteFile(const std::string& relative, const std::string& bytes, std::string* error);
    // A file that other code wrote at PathOf(relative) is the pack's too.
    void Adopt(const std::string& relative);

    // Writes SHA256SUMS (sha256sum's format, relative paths) over every file of the pack but
    // itself, the records first; `sums` gets its text. Files written after it are not listed
    // (its signature and time stamp).
    bool WriteSums(std::string* error, std::string* sums = nullptr);
    // Renames the whole pack to its folder; it then stays.
    bool Commit(std::string* error);
    // Removes the pack written so far (also done by the destructor).
    void Remove();

    const std::vector<std::string>& Files() const { return files_; }

private:
    std::string UniqueRecordName(const std::string& name) const;

    std::string dir_;
    TempFolder temp_;
    bool made_records_ = false;
    std::vector<std::string> files_;            // relative, in the order written
    std::vector<std::string> record_sums_;      // sha256 of records, by index in files_
};

// One line of SHA256SUMS: "HASH  NAME\n", with a name holding a backslash or a line break
// escaped as sha256sum does (a leading backslash, "\\\\" and "\\n").
std::string sha256sum_line(const std::string& sha256, const std::string& name);

}  // namespace kov
