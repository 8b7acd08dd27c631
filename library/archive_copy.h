#pragma once
// Offloading a record into the archive: ARCHIVE/YYYY-MM-DD/NAME, written under a temporary name,
// its hash checked against the card's, and moved to a name that holds nothing else.
#include <string>

#include "library/library.h"

namespace kov::library {

// The archive's folder for a record that started at `start` ("undated" without a time).
std::string ArchiveDayFolder(const std::string& archive, LocalMs start);

// Copies `source` (hash `sha256`) into the day folder. A file of that name with the same
// content is the copy already (nothing written); anything else at a name (another file, a link,
// a folder, a pipe) keeps it and the copy takes NAME-2.EXT, NAME-3.EXT, ... up to 10000.
// The source is only read. *final_path is where the copy is. False with a reason; no file is
// left under a final name then.
bool CopyIntoArchive(const std::string& source, const std::string& sha256,
                     const std::string& archive, LocalMs start, std::string* final_path,
                     std::string* error);

// A known record's archive copy at `archive_path`: left alone when it holds the record; when it
// is missing or differs, copied again from `source` (hash checked), a differing file first moved
// aside to ARCHIVE_PATH.damaged (-2, -3, ...). *repaired says whether a copy was written,
// *set_aside where the damaged one went (empty: nothing was there).
bool RepairArchiveCopy(const std::string& source, const std::string& sha256,
                       const std::string& archive_path, bool* repaired, std::string* set_aside,
                       std::string* error);

}  // namespace kov::library
