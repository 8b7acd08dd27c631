#pragma once
// The evidence pack: a new folder with the untouched records (verified copies, the masters), a
// report (PDF), the route (GPX), the data (CSV), the clip with its overlay (MP4, a processed
// working copy), the custody record (custody.json), how to check it (VERIFY.txt) and SHA256SUMS
// over them, optionally signed (SHA256SUMS.p7s) and time-stamped (SHA256SUMS.tsr). Run by
// `kovtool evidence` and the record list's "Export evidence pack..." on the progress dialog's
// worker. The pack appears whole or not at all (trip/evidence_folder.h).
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "features/export/evidence_signature.h"
#include "features/export/export_jobs.h"
#include "trip/bookmarks.h"
#include "trip/clip_timeline.h"
#include "trip/driving_events.h"

namespace kov {

struct EvidenceRequest {
    std::vector<std::string> records;  // in play order; the file system's bytes, any encoding
    QString out_dir;             // must not exist yet, or be empty
    ClipTime from, to;           // the part the clip, events and bookmarks come from
    bool clip = true;            // clip.mp4 with the overlay burnt in
    QString map_tiles;           // an MBTiles file for the report's route; empty: a grid
    EventSettings events;
    std::string zone_name;       // for records without GPS time
    const IBookmarkStore* bookmarks = nullptr;  // where a record's bookmarks are kept; null: none
    std::string action;          // for the custody record: the command line or window action
    QString action_shown;        // the same in the window's language, for the report; empty: action
    QString library;             // a library to look the records' import up in; empty: none
    EvidenceSigning signing;     // who signs SHA256SUMS; empty: not signed
    QString tsa_url;             // an RFC 3161 time-stamp authority; empty: none
    int tsa_timeout_ms = 20000;
};

struct EvidenceResult {
    ExportOutcome outcome;
    QString detail;  // a failure's reason, naming the file (the outcome's message without its title)
    int events = 0, bookmarks = 0;
    std::vector<std::string> files;  // relative, as SHA256SUMS lists them (plus SHA256SUMS)
    std::string signer;              // who signed SHA256SUMS; empty: not signed
    std::string stamp_time;          // the time stamp's time; empty: not stamped
    QStringList notes;  // what the pack left out, naming the record (bookmarks past its end)
};

// The user's library (KOV_LIBRARY or the data folder's) when there is one, for the records'
// import times; empty when there is none (none is made).
QString ExistingUserLibrary();

EvidenceResult ExportEvidencePack(const EvidenceRequest& request, const std::atomic<bool>& stop,
                                  const ExportProgress& progress);

}  // namespace kov
