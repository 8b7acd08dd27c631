// The three exports as the window runs them on the progress dialog's worker: record paths in,
// one file out, progress reported and a stop obeyed between steps.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace kov {

class IBookmarkStore;

struct ExportOutcome {
    enum Kind { Done, Stopped, Failed } kind = Failed;
    QString message;  // what failed, naming the file
};

using ExportProgress = std::function<void(int64_t done, int64_t total)>;

// With a bookmark store, the records' bookmarks go along (GPX waypoints, the CSV's bookmark
// column); a record whose bookmarks cannot be read is exported without them (logged).
ExportOutcome ExportGpx(const QStringList& records, const QString& out,
                        const std::atomic<bool>& stop, const ExportProgress& progress,
                        const IBookmarkStore* bookmarks = nullptr);
ExportOutcome ExportCsv(const QStringList& records, const QString& out,
                        const std::atomic<bool>& stop, const ExportProgress& progress,
                        const IBookmarkStore* bookmarks = nullptr);
// from_picture / to_picture: the first and last picture (inclusive) on the records' joined
// pictures, -1 for the start / the end. overlay: burn in the video window's overlay.
ExportOutcome ExportClip(const QStringList& records, const QString& out, bool overlay,
                         int64_t from_picture, int64_t to_picture, const std::atomic<bool>& stop,
                         const ExportProgress& progress);

}  // namespace kov
