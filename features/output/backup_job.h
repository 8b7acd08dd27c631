#pragma once
// What a backup job (record copy or AVI conversion) reports, and how it is driven: plain
// functions that a progress dialog's worker, kovtool and tests all call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kov {

// The outcome for one record of the source list, in list order.
struct BackupOutcome {
    std::string source;
    std::string dest;        // the file written, or that would have been written
    bool ok = false;
    bool cancelled = false;  // not done because a stop was asked for
    std::string error;       // why it was not written; empty when ok
};

struct BackupHooks {
    // A new record begins; `file_name` is the name of the file being written.
    std::function<void(const std::string& file_name)> on_file;
    // How far the job is: done of total (the units are the job's own).
    std::function<void(uint64_t done, int64_t total)> on_progress;
    // Asked between records.
    std::function<bool()> stop_requested;
    // The copy only: bytes of the current record copied so far, after each piece of it.
    std::function<void(uint64_t copied, int64_t size)> on_copied;
};

// The file name part of a path (after its last '/').
std::string FileNameOf(const std::string& path);
// True when every outcome is ok.
bool AllWritten(const std::vector<BackupOutcome>& outcomes);

}  // namespace kov
