#pragma once
// The AVI backup: every record file of a list becomes an AVI file in a folder, with a video
// stream (the H.264 frames unchanged), a text stream in step with it (one zero byte a frame)
// and an audio stream (the mu-law blocks unchanged).
#include <cstdint>
#include <string>
#include <vector>

#include "features/output/backup_job.h"
#include "platform/avi_file.h"

namespace kov {

// The fixed message for an AVI file that cannot be created.
inline constexpr char kAviCreateError[] = "Error creating file - AVI.";

// The AVI file's name for a record file's name: its last three characters replaced by "avi".
std::string AviNameOf(const std::string& record_name);

// Converts the records in order; progress is (read position, file length) of the record being
// converted. An AVI file that cannot be created ends the job: its outcome carries
// kAviCreateError and the reason, and the records after it are reported as not converted.
// `limit` is the largest AVI file written (smaller in tests).
std::vector<BackupOutcome> ConvertRecordsToAvi(const std::vector<std::string>& sources,
                                               const std::string& dest_folder,
                                               const BackupHooks& hooks,
                                               uint64_t limit = AviFile::kPlainRiffLimit);

}  // namespace kov
