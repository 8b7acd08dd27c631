#include "features/export/export_jobs.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file_io.h"
#include "platform/posix_io.h"
#include "trip/bookmarks.h"
#include "trip/clip_export.h"
#include "trip/csv_export.h"
#include "trip/driving_events.h"
#include "trip/output_file.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"
#include "features/export/gpx_export.h"
#include "features/export/overlay_burner.h"
#include "privacy/clip_blur.h"
#include "text/text_table.h"

namespace kov {

namespace {

ExportOutcome Outcome(ExportOutcome::Kind kind, const QString& message = QString()) {
    ExportOutcome o;
    o.kind = kind;
    o.message = message;
    return o;
}

std::vector<std::string> StdPaths(const QStringList& records) {
    std::vector<std::string> out;
    for (const QString& r : records) out.push_back(r.toStdString());
    return out;
}

// Reads every record (one step of progress each); false with the outcome set.
bool ReadTrips(const QStringList& records, const std::atomic<bool>& stop,
               const ExportProgress& progress, std::vector<TripRecord>* trips,
               ExportOutcome* outcome) {
    for (int i = 0; i < records.size(); ++i) {
        if (stop) {
            *outcome = Outcome(ExportOutcome::Stopped);
            return false;
        }
        FileIO f;
        if (!f.open(records[i].toStdString())) {
            *outcome = Outcome(ExportOutcome::Failed,
                               GetLangText(lang::INVALID_FILE) + QStringLiteral("\n\n") + records[i]);
            return false;
        }
        trips->push_back(read_trip(f, &stop));
        // The total is one more than the records, which leaves a step for the writing: three
        // records report 1/4, 2/4 and 3/4. The callers finish with 1 of 1.
        if (progress) progress(i + 1, records.size() + 1);
    }
    // The check in the loop runs only before a read, so a stop during the last record is caught
    // here, before its trip is used.
    if (stop) {
        *outcome = Outcome(ExportOutcome::Stopped);
        return false;
    }
    return true;
}

// One list per record; empty lists without a store.
std::vector<std::vector<Bookmark>> RecordBookmarks(const QStringList& records,
                                                   const IBookmarkStore* store) {
    // Sized up front, so that the list at index i belongs to record i even without a store.
    std::vector<std::vector<Bookmark>> out(size_t(records.size()));
    if (!store) return out;
    for (int i = 0; i < records.size(); ++i) {
        std::string error;
        out[size_t(i)] = BookmarksOfRecord(*store, records[i].toStdString(), &error);
        // Bookmarks are an extra: failing to read them is logged and the export carries on.
        if (!error.empty()) qWarning("export without bookmarks: %s", error.c_str());
    }
    return out;
}

QString WriteFailed(const std::string& why) {
    return GetLangText(lang::EXPORT_FAILED) + QStringLiteral("\n\n") + QString::fromStdString(why);
}

}  // namespace

ExportOutcome ExportGpx(const QStringList& records, const QString& out,
                        const std::atomic<bool>& stop, const ExportProgress& progress,
                        const IBookmarkStore* bookmarks) {
    // The reason comes back as text, empty when the path can be used. The inputs are passed along
    // so that the output can be compared with them.
    if (const std::string why = check_output_path(out.toStdString(), StdPaths(records)); !why.empty())
        return Outcome(ExportOutcome::Failed, WriteFailed(why));
    std::vector<TripRecord> trips;
    ExportOutcome o;
    if (!ReadTrips(records, stop, progress, &trips, &o)) return o;
    const std::vector<std::vector<Bookmark>> marks = RecordBookmarks(records, bookmarks);
    GpxStats stats;
    // The document is named after the first record, without folder and last suffix.
    const QByteArray doc =
        GpxDocument(trips, records.isEmpty() ? QString() : QFileInfo(records[0]).completeBaseName(),
                    &stats, &marks);
    // Tested before writing, so records without a position leave no empty GPX file behind.
    if (stats.points == 0)
        return Outcome(ExportOutcome::Failed, GetLangText(lang::EXPORT_NO_GPS) +
                                                  QStringLiteral("\n\n") + records.join(u'\n'));
    QString error;
    if (!WriteGpxFile(out, doc, &error))
        return Outcome(ExportOutcome::Failed, WriteFailed(error.toStdString()));
    if (progress) progress(1, 1);
    return Outcome(ExportOutcome::Done);
}

ExportOutcome ExportCsv(const QStringList& records, const QString& out,
                        const std::atomic<bool>& stop, const ExportProgress& progress,
                        const IBookmarkStore* bookmarks) {
    const std::string out_path = out.toStdString();
    if (const std::string why = check_output_path(out_path, StdPaths(records)); !why.empty())
        return Outcome(ExportOutcome::Failed, WriteFailed(why));
    std::vector<TripRecord> trips;
    ExportOutcome o;
    if (!ReadTrips(records, stop, progress, &trips, &o)) return o;
    const std::vector<std::vector<Bookmark>> marks = RecordBookmarks(records, bookmarks);
    std::string text = csv_header();
    std::string env_error;
    const EventSettings settings = event_settings_from_environment(&env_error);
    const std::vector<RecorderClock> clocks = recorder_clocks(trips, system_zone_name());
    for (size_t i = 0; i < trips.size(); ++i)
        append_csv_rows(trips[i], records[int(i)].toStdString(),
                        find_driving_events(g_samples(trips[i]), settings), &clocks[i], &text,
                        marks[i]);
    OutputFile file;
    std::string why;
    if (!file.create(out_path, &why)) return Outcome(ExportOutcome::Failed, WriteFailed(why));
    errno = 0;
    std::FILE* f = std::fopen(file.temp_path().c_str(), "wb");
    bool wrote = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int err = errno;
    if (f && std::fclose(f) != 0 && wrote) {
        wrote = false;
        err = errno;
    }
    if (!wrote)
        return Outcome(ExportOutcome::Failed,
                       WriteFailed(out_path + ": " + errno_text(err)));
    if (!file.commit(&why)) return Outcome(ExportOutcome::Failed, WriteFailed(why));
    if (progress) progress(1, 1);
    return Outcome(ExportOutcome::Done);
}

ExportOutcome ExportClip(const QStringList& records, const QString& out, bool overlay,
                         int64_t from_picture, int64_t to_picture, const std::atomic<bool>& stop,
                         const ExportProgress& progress) {
    ClipRequest req;
    req.files = StdPaths(records);
    req.out = out.toStdString();
    if (const std::string why = check_output_path(req.out, req.files); !why.empty())
        return Outcome(ExportOutcome::Failed, WriteFailed(why));
    // A negative picture number leaves that side of the range unset.
    if (from_picture >= 0) req.from = ClipTime{ClipTime::Picture, from_picture};
    // The end is set one past to_picture: 9 becomes 10.
    if (to_picture >= 0) req.to = ClipTime{ClipTime::Picture, to_picture + 1};
    // The painter below holds a reference to this object, so it has to live until export_clip
    // returns.
    COverlayBurner burner;
    if (overlay)
        req.painter = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                                const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
    req.progress = progress;
    req.stop = &stop;
    // This is FFmpeg's setting for the whole process and stays in force after the export.
    av_log_set_level(AV_LOG_ERROR);
    // Records whose tracks were reviewed in the window are blurred with them.
    privacy::ClipBlur hidden;
    if (privacy::any_stored_tracks(req.files)) {
        privacy::ClipBlurRequest blur;
        // Same files and range as the clip itself, so the blur is prepared for the pictures that
        // are exported.
        blur.files = req.files;
        blur.from = req.from;
        blur.to = req.to;
        blur.stop = &stop;
        std::string why;
        // A failure here ends the export; no clip is written without the blur that its stored
        // tracks call for.
        if (!privacy::prepare_clip_blur(blur, &hidden, &why)) {
            // The flag decides whether a false return is reported as a stop or as a failure.
            if (stop) return Outcome(ExportOutcome::Stopped);
            return Outcome(ExportOutcome::Failed, WriteFailed(why));
        }
        if (!hidden.empty()) req.before_painter = hidden.painter();
    }
    const ClipResult r = export_clip(req);
    switch (r.status) {
    case ClipResult::Done: return Outcome(ExportOutcome::Done);
    case ClipResult::Stopped: return Outcome(ExportOutcome::Stopped);
    // Any other status counts as a failure and passes on the text of the result.
    default: return Outcome(ExportOutcome::Failed, WriteFailed(r.error));
    }
}

}  // namespace kov
