#pragma once
// Import of record files into the catalogue, the walks spread over the cores: each worker has
// its own connection and writes each record in its own transaction.
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace kov::library {

struct ImportFile {
    std::string path;
    std::string source;  // card label or folder
};

// The record files under the paths (folders are searched below them for *.doz, any case),
// each with its source: `source` when given, else the card's volume label, else the folder
// named (for a file, its folder). A path that does not exist goes to *missing.
std::vector<ImportFile> CollectImportFiles(const std::vector<std::string>& paths,
                                           const std::string& source,
                                           std::vector<std::string>* missing);

struct ImportOutcome {
    // Repaired: known, and its missing or changed archive copy was copied again.
    enum Status { Added, Known, Damaged, Failed, Repaired };
    std::string file;
    Status status = Failed;
    std::string sha256;
    std::string error;
    std::string archive_path;  // with a copy
    std::string set_aside;     // where a damaged archive copy was kept
};
const char* StatusName(ImportOutcome::Status s);

struct ImportOptions {
    QString location;
    std::string copy_to;   // archive folder; empty: index only
    int threads = 0;       // 0: every core
    // The time zone of records without GPS time, as set in TZ by the caller; empty: the
    // system's zone.
    std::string zone;
    const std::atomic<bool>* stop = nullptr;  // records not begun are left out
};

// Calls `each` (from the workers, one call at a time) as each record is done. False with a
// message when the library cannot be opened; nothing is imported then.
bool ImportRecords(const std::vector<ImportFile>& files, const ImportOptions& options,
                   const std::function<void(const ImportOutcome&)>& each, QString* error);

}  // namespace kov::library
