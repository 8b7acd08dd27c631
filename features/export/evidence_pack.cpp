#include "features/export/evidence_pack.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <memory>

#include "engine/file_io.h"
#include "features/export/evidence_report.h"
#include "features/export/evidence_still.h"
#include "features/export/gpx_export.h"
#include "features/export/overlay_burner.h"
#include "text/text_table.h"
#include "trip/clip_export.h"
#include "trip/csv_export.h"
#include "trip/evidence_folder.h"
#include "trip/recorder_clock.h"
#include "trip/trip_reader.h"

namespace kov {

namespace {

// Progress in thousandths, by phase.
constexpr int64_t kTotal = 1000;
constexpr int64_t kCopied = 400, kRead = 480, kReported = 600, kData = 650;

QString Q(const std::string& s) { return QString::fromStdString(s); }

EvidenceResult Failed(const QString& message) {
    EvidenceResult r;
    r.outcome.kind = ExportOutcome::Failed;
    r.outcome.message = GetLangText(lang::EXPORT_FAILED) + QStringLiteral("\n\n") + message;
    r.detail = message;
    return r;
}
EvidenceResult Stopped() {
    EvidenceResult r;
    r.outcome.kind = ExportOutcome::Stopped;
    return r;
}

QString RangeText(const EvidenceRequest& req) {
    auto one = [](const ClipTime& t) {
        if (t.kind == ClipTime::Seconds) return QStringLiteral("%1 s").arg(double(t.ms) / 1000);
        if (t.kind == ClipTime::TimeOfDay) {
            const int64_t s = t.ms / 1000;
            return QStringLiteral("%1:%2:%3")
                .arg(s / 3600, 2, 10, QChar('0'))
                .arg(s / 60 % 60, 2, 10, QChar('0'))
                .arg(s % 60, 2, 10, QChar('0'));
        }
        if (t.kind == ClipTime::Picture) return QStringLiteral("picture %1").arg(t.ms);
        return QString();
    };
    if (req.from.kind == ClipTime::None && req.to.kind == ClipTime::None)
        return QStringLiteral("the whole records");
    return QStringLiteral("%1 to %2")
        .arg(req.from.kind == ClipTime::None ? QStringLiteral("the start") : one(req.from),
             req.to.kind == ClipTime::None ? QStringLiteral("the end") : one(req.to));
}

}  // namespace

EvidenceResult ExportEvidencePack(const EvidenceRequest& req, const std::atomic<bool>& stop,
                                  const ExportProgress& progress) {
    auto report = [&](int64_t done) {
        if (progress) progress(std::min(done, kTotal), kTotal);
    };
    if (req.records.isEmpty()) return Failed(QStringLiteral("no record files given"));
    EvidenceFolder folder;
    std::string why;
    if (!folder.Open(req.out_dir.toStdString(), &why)) return Failed(Q(why));

    // The records, copied and verified; everything else is made from the copies.
    uint64_t total_bytes = 0;
    for (const QString& r : req.records) total_bytes += uint64_t(std::max<qint64>(0, QFileInfo(r).size()));
    total_bytes = std::max<uint64_t>(1, total_bytes);
    std::vector<EvidenceRecordCopy> copies;
    uint64_t before = 0;
    for (const QString& r : req.records) {
        EvidenceRecordCopy copy;
        const auto copied = [&](uint64_t n) { report(int64_t((before + n) * kCopied / total_bytes)); };
        if (!folder.CopyRecord(r.toStdString(), &copy, copied, &stop, &why))
            return stop ? Stopped() : Failed(Q(why));
        before += copy.size;
        copies.push_back(copy);
    }
    std::vector<TripRecord> trips;
    std::vector<std::string> paths;
    for (const EvidenceRecordCopy& c : copies) {
        if (stop) return Stopped();
        const std::string path = folder.PathOf(c.relative);
        FileIO f;
        if (!f.open(path)) return Failed(Q(path) + QStringLiteral(": cannot open the copy"));
        trips.push_back(read_trip(f, &stop));
        trips.back().path = path;
        paths.push_back(path);
    }
    if (stop) return Stopped();
    report(kRead);

    // The part of the records the events and bookmarks come from.
    const ClipTimeline timeline = build_clip_timeline(trips);
    const ClipRange range = resolve_clip_range(timeline, req.from, req.to);
    if (range.empty()) {
        const bool whole = req.from.kind == ClipTime::None && req.to.kind == ClipTime::None;
        return Failed(req.records.join(QStringLiteral(", ")) +
                      (whole ? QStringLiteral(": the records hold no pictures")
                             : QStringLiteral(": no pictures in the range asked for (%1)").arg(RangeText(req))));
    }
    std::vector<size_t> first_joined(trips.size(), 0);
    for (size_t r = 1; r < trips.size(); ++r)
        first_joined[r] = first_joined[r - 1] + trips[r - 1].pictures.size();
    auto inside = [&](size_t record, size_t picture) {
        const size_t j = first_joined[record] + picture;
        return j >= range.begin && j < range.end;
    };

    const std::vector<RecorderClock> clocks = recorder_clocks(trips, req.zone_name);
    std::vector<std::vector<DrivingEvent>> events(trips.size());
    std::vector<std::vector<Bookmark>> bookmarks(trips.size());
    EvidenceReportInput in;
    in.copies = copies;
    in.trips = &trips;
    in.clocks = clocks;
    in.range_text = RangeText(req);
    in.map_tiles = req.map_tiles;
    in.clip = req.clip;
    QStringList sources;
    for (const QString& r : req.records) {
        const QString dir = QDir::toNativeSeparators(QFileInfo(r).absolutePath());
        if (!sources.contains(dir)) sources << dir;
    }
    in.source = sources.join(QStringLiteral(", "));
    EvidenceResult result;
    for (size_t r = 0; r < trips.size(); ++r) {
        events[r] = find_driving_events(g_samples(trips[r]), req.events);
        if (req.bookmarks) {
            std::string error;
            bookmarks[r] = req.bookmarks->Load(copies[r].sha256, &error);
            if (!error.empty()) return Failed(req.records[int(r)] + QStringLiteral(": ") + Q(error));
        }
        for (const DrivingEvent& e : events[r])
            if (inside(r, e.first)) {
                EvidenceItem item;
                item.kind = EvidenceItem::Event;
                item.record = r;
                item.picture = e.first;
                item.event = e;
                in.items.push_back(item);
                ++result.events;
            }
        if (const std::string past = BookmarksPastTheEndNote(bookmarks[r], trips[r].pictures.size());
            !past.empty())
            result.notes << req.records[qsizetype(r)] + QStringLiteral(": ") + QString::fromStdString(past);
        for (const Bookmark& b : bookmarks[r])
            if (b.picture_index >= 0 && size_t(b.picture_index) < trips[r].pictures.size() &&
                inside(r, size_t(b.picture_index))) {
                EvidenceItem item;
                item.kind = EvidenceItem::Bookmark;
                item.record = r;
                item.picture = size_t(b.picture_index);
                item.note = b.note;
                in.items.push_back(item);
                ++result.bookmarks;
            }
    }
    std::stable_sort(in.items.begin(), in.items.end(), [&](const EvidenceItem& a, const EvidenceItem& b) {
        return first_joined[a.record] + a.picture < first_joined[b.record] + b.picture;
    });

    // The pictures of the report: at an event's peak, where the jolt shows.
    {
        COverlayBurner burner;
        for (size_t i = 0; i < in.items.size(); ++i) {
            if (stop) return Stopped();
            EvidenceItem& it = in.items[i];
            FileIO f;
            if (!f.open(paths[it.record])) continue;
            std::string error;
            it.still = EvidenceStill(f, trips[it.record],
                                     it.kind == EvidenceItem::Event ? it.event.peak : it.picture,
                                     burner, &error);
            report(kRead + int64_t(i + 1) * (kReported - kRead) / int64_t(in.items.size() + 1));
        }
    }
    QString error;
    if (!WriteEvidenceReport(Q(folder.PathOf("report.pdf")), in, &error)) return Failed(error);
    folder.Adopt("report.pdf");
    report(kReported);

    // The route (UTC from the sentences) and the data (one row per picture).
    {
        GpxStats stats;
        const QByteArray gpx = GpxDocument(
            trips, QFileInfo(req.records.front()).completeBaseName(), &stats, &bookmarks);
        if (!folder.WriteFile("route.gpx", gpx.toStdString(), &why)) return Failed(Q(why));
        std::string csv = csv_header();
        for (size_t r = 0; r < trips.size(); ++r)
            append_csv_rows(trips[r], copies[r].relative, events[r], &clocks[r], &csv, bookmarks[r]);
        if (!folder.WriteFile("data.csv", csv, &why)) return Failed(Q(why));
    }
    if (stop) return Stopped();
    report(kData);

    if (req.clip) {
        ClipRequest clip;
        clip.files = paths;
        clip.out = folder.PathOf("clip.mp4");
        clip.from = req.from;
        clip.to = req.to;
        COverlayBurner burner;
        clip.painter = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                                 const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
        clip.stop = &stop;
        clip.progress = [&](int64_t done, int64_t total) {
            if (total > 0) report(kData + done * (kTotal - kData - 1) / total);
        };
        av_log_set_level(AV_LOG_ERROR);
        const ClipResult r = export_clip(clip);
        if (r.status == ClipResult::Stopped) return Stopped();
        if (r.status != ClipResult::Done) return Failed(Q(r.error));
        folder.Adopt("clip.mp4");
    }
    if (stop) return Stopped();
    if (!folder.Finish(&why)) return Failed(Q(why));
    report(kTotal);
    result.files = folder.Files();
    result.outcome.kind = ExportOutcome::Done;
    return result;
}

}  // namespace kov
