#pragma once
// The data backup: record files copied into a folder under their own names.
//
// Each copy is written under a temporary name in the destination folder and renamed into place,
// so a failed copy leaves an older backup of that name as it was. A record whose destination is
// the record itself (the backup folder is its own folder) is skipped and reported; a record that
// cannot be copied is reported and the others are still copied.
#include <functional>
#include <string>
#include <vector>

#include "features/output/backup_job.h"

namespace kov {

// Progress is reported before each record as (record number from 1, number of records).
std::vector<BackupOutcome> CopyRecords(const std::vector<std::string>& sources,
                                       const std::string& dest_folder, const BackupHooks& hooks);

// Copies one file to `dest`, replacing it; false with the reason in `error`. A source that
// ends before the size it had when opened fails, and `dest` is left as it was.
bool CopyFileReplacing(const std::string& source, const std::string& dest, std::string* error,
                       const std::function<void(uint64_t copied, int64_t size)>& on_copied = {});

// Copies `source` into `dest_folder` under `name` unless a file of that name is there already
// (the program and its language file go along with a data backup). False when not copied.
bool CopyFileIfAbsent(const std::string& source, const std::string& dest_folder,
                      const std::string& name);

}  // namespace kov
