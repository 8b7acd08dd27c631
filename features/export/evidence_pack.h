#pragma once
// The evidence pack: a new folder with the untouched records (verified copies), a report
// (PDF), the route (GPX), the data (CSV), the clip with its overlay (MP4) and SHA256SUMS over
// them. Run by `kovtool evidence` and the record list's "Export evidence pack..." on the
// progress dialog's worker. A failure or a stop removes what it wrote.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "features/export/export_jobs.h"
#include "trip/bookmarks.h"
#include "trip/clip_timeline.h"
#include "trip/driving_events.h"

namespace kov {

struct EvidenceRequest {
    QStringList records;         // in play order
    QString out_dir;             // must not exist yet, or be empty
    ClipTime from, to;           // the part the clip, events and bookmarks come from
    bool clip = true;            // clip.mp4 with the overlay burnt in
    QString map_tiles;           // an MBTiles file for the report's route; empty: a grid
    EventSettings events;
    std::string zone_name;       // for records without GPS time
    const IBookmarkStore* bookmarks = nullptr;  // where a record's bookmarks are kept; null: none
};

struct EvidenceResult {
    ExportOutcome outcome;
    QString detail;  // a failure's reason, naming the file (the outcome's message without its title)
    int events = 0, bookmarks = 0;
    std::vector<std::string> files;  // relative, as SHA256SUMS lists them (plus SHA256SUMS)
    QStringList notes;  // what the pack left out, naming the record (bookmarks past its end)
};

EvidenceResult ExportEvidencePack(const EvidenceRequest& request, const std::atomic<bool>& stop,
                                  const ExportProgress& progress);

}  // namespace kov
