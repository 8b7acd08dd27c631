#include "library/importer.h"

#include <QStorageInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "library/archive_copy.h"
#include "library/library.h"
#include "library/record_clock.h"
#include "library/record_walk.h"
#include "platform/content_hash.h"
#include "trip/recorder_clock.h"

namespace kov::library {

namespace fs = std::filesystem;

namespace {

bool IsRecordName(const fs::path& p) {
    std::string ext = p.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".doz";
}

std::string SourceOf(const fs::path& folder) {
    const QStorageInfo storage(QString::fromStdString(folder.string()));
    // A card is known by its label wherever it is mounted; a folder on the system's own
    // disk by its path.
    if (storage.isValid() && !storage.isRoot() && !storage.name().isEmpty() &&
        storage.rootPath() != QLatin1String("/"))
        return "card:" + storage.name().toStdString();
    return folder.string();
}

ImportOutcome ImportOne(Library& lib, const ImportFile& in, const ImportOptions& o) {
    ImportOutcome out;
    out.file = in.path;
    RecordFacts facts;
    StoredRecord stored;
    QString qerr;
    // A record known by its hash is not walked again.
    uint64_t size = 0;
    std::string error;
    const auto hash = Sha256OfFile(in.path, &error, &size);
    if (!hash) {
        out.error = error;
        return out;
    }
    out.sha256 = *hash;
    if (lib.Find(*hash, &stored, &qerr)) {
        out.status = ImportOutcome::Known;
        if (o.copy_to.empty()) return out;
        if (stored.archive_path.empty()) {
            if (!CopyIntoArchive(in.path, *hash, o.copy_to, stored.start, &out.archive_path, &error)) {
                out.status = ImportOutcome::Failed;
                out.error = error;
            } else if (!lib.SetArchivePath(*hash, out.archive_path, &qerr)) {
                out.status = ImportOutcome::Failed;
                out.error = qerr.toStdString();
            }
            return out;
        }
        // The offload again: the card's file mends an archive copy gone missing or changed.
        bool repaired = false;
        out.archive_path = stored.archive_path;
        if (!RepairArchiveCopy(in.path, *hash, stored.archive_path, &repaired, &out.set_aside, &error)) {
            out.status = ImportOutcome::Failed;
            out.error = error;
        } else if (repaired) {
            out.status = ImportOutcome::Repaired;
        }
        return out;
    }
    if (!qerr.isEmpty()) {
        out.error = qerr.toStdString();
        return out;
    }
    if (!WalkRecord(in.path, &facts, &error, &*hash)) {
        out.error = error;
        return out;
    }
    if (facts.size != int64_t(size)) {
        out.error = "the file changed while it was read";
        return out;
    }
    if (facts.clock_source.empty()) {  // no GPS time
        facts.clock_source = o.zone.empty() ? kClockSystemZone : kClockZone;
        facts.clock_zone = o.zone.empty() ? system_zone_name() : o.zone;
        SetZoneClock(&facts);
    }
    if (!o.copy_to.empty() &&
        !CopyIntoArchive(in.path, facts.sha256, o.copy_to, facts.start, &out.archive_path, &error)) {
        out.error = error;
        return out;
    }
    AddStatus status;
    if (!lib.Add(in.source, facts, out.archive_path, &status, &qerr)) {
        out.error = qerr.toStdString();
        return out;
    }
    out.status = status == AddStatus::Known ? ImportOutcome::Known
                 : facts.damaged()          ? ImportOutcome::Damaged
                                            : ImportOutcome::Added;
    return out;
}

}  // namespace

const char* StatusName(ImportOutcome::Status s) {
    switch (s) {
    case ImportOutcome::Added: return "added";
    case ImportOutcome::Known: return "known";
    case ImportOutcome::Damaged: return "damaged";
    case ImportOutcome::Repaired: return "repaired";
    case ImportOutcome::Failed: break;
    }
    return "failed";
}

// The extension test applies only to files found by searching a folder; a file named directly is
// taken whatever its extension.
std::vector<ImportFile> CollectImportFiles(const std::vector<std::string>& paths,
                                           const std::string& source,
                                           std::vector<std::string>* missing) {
    std::vector<ImportFile> files;
    for (const std::string& arg : paths) {
        std::error_code ec;
        const fs::path p = fs::absolute(arg, ec).lexically_normal();
        if (fs::is_directory(p, ec)) {
            const std::string label = source.empty() ? SourceOf(p) : source;
            std::vector<std::string> found;
            for (auto it = fs::recursive_directory_iterator(
                     p, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec) && IsRecordName(it->path()))
                    found.push_back(it->path().string());
            // Directory order is unspecified, so each folder's files are sorted; the folders
            // themselves stay in the order given.
            std::sort(found.begin(), found.end());
            for (std::string& f : found) files.push_back(ImportFile{std::move(f), label});
        } else if (fs::exists(p, ec)) {
            files.push_back(ImportFile{p.string(), source.empty() ? SourceOf(p.parent_path()) : source});
        } else if (missing) {
            missing->push_back(arg);
        }
    }
    return files;
}

bool ImportRecords(const std::vector<ImportFile>& files, const ImportOptions& options,
                   const std::function<void(const ImportOutcome&)>& each, QString* error) {
    // Opened once here, so that a refusal is reported once and before anything is read.
    std::unique_ptr<Library> first = OpenLibrary(options.location, error);
    if (!first) return false;
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0, hence the lower bound of 1. With 8 cores and 3 files this
    // gives 3 threads; with no files, one worker that finds nothing to do.
    threads = std::max(1, std::min<int>(threads, int(files.size())));

    std::atomic<size_t> next{0};
    std::mutex report;
    // A null `lib` makes the worker open its own connection, because a Qt SQL connection belongs
    // to the thread that opened it. If that fails, the worker still draws files and reports each
    // as failed with the reason.
    auto work = [&](Library* lib) {
        std::unique_ptr<Library> own;
        QString why;
        if (!lib) {
            own = OpenLibrary(options.location, &why);
            lib = own.get();
        }
        for (;;) {
            // Tested before an index is drawn, so a record already begun is finished and reported.
            if (options.stop && options.stop->load()) return;
            const size_t i = next.fetch_add(1);
            if (i >= files.size()) return;
            ImportOutcome out;
            if (lib) {
                out = ImportOne(*lib, files[i], options);
            } else {
                out.file = files[i].path;
                out.error = why.toStdString();
            }
            // Held for the callback alone: imports run side by side, but a slow callback delays
            // the other workers' reports.
            std::lock_guard<std::mutex> hold(report);
            each(out);
        }
    };
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread is a worker too: 4 threads means 3 started here.
    for (int t = 1; t < threads; ++t) workers.emplace_back(work, nullptr);
    work(first.get());
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : workers) t.join();
    // True even when single records failed; those show only in their outcomes.
    return true;
}

}  // namespace kov::library
