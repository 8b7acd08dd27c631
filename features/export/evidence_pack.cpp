#include "features/export/evidence_pack.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/file_io.h"
#include "features/export/evidence_custody.h"
#include "features/export/evidence_report.h"
#include "features/export/evidence_seal.h"
#include "features/export/evidence_signature.h"
#include "features/export/evidence_verify.h"
#include "features/export/evidence_still.h"
#include "features/export/gpx_export.h"
#include "features/export/overlay_burner.h"
#include "library/library.h"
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

// The custody record's part that does not come from the records.
EvidenceCustody CustodyOf(const EvidenceRequest& req) {
    EvidenceCustody c = CustodyNow();
    c.action = req.action.empty() ? std::string("(not given)") : req.action;
    c.options = {{"range", RangeText(req).toStdString()},
                 {"map tiles", req.map_tiles.isEmpty() ? std::string("none (a plain grid)")
                                                        : req.map_tiles.toStdString()},
                 {"clip", req.clip ? "clip.mp4 with the overlay burnt in" : "none"},
                 {"event threshold", std::to_string(req.events.threshold_mg) + " mg"}};
    c.files.push_back({"records/", "master",
                       "the records, copied bit for bit and read back; never changed"});
    c.files.push_back({"report.pdf", "report",
                       "made from the masters; its pictures are processed working copies "
                       "(decoded, overlay burnt in, not blurred)"});
    c.files.push_back({"route.gpx", "derived data", "the GPS fixes of the masters, times in UTC"});
    c.files.push_back({"data.csv", "derived data", "one row per picture of the masters"});
    if (req.clip)
        c.files.push_back({"clip.mp4", "processed working copy",
                           "re-encoded H.264 with the overlay burnt in, not blurred; sound as AAC"});
    c.files.push_back({"custody.json", "custody record", "this record"});
    c.files.push_back({kEvidenceVerifyName, "instructions", "how to check the pack"});
    return c;
}

// When the library took each record in (by content), where the request names a library.
void LookUpImports(const QString& location, EvidenceCustody* c) {
    if (location.isEmpty()) return;
    QString error;
    const std::unique_ptr<library::Library> lib = library::OpenLibrary(location, &error);
    c->library = library::RedactLocation(location).toStdString();
    if (!lib) {
        c->library += " (not readable: " + error.toStdString() + ")";
        return;
    }
    for (CustodyRecord& r : c->records) {
        library::StoredRecord stored;
        if (lib->Find(r.sha256, &stored, &error)) r.imported_utc = stored.imported_at;
    }
}

}  // namespace

QString ExistingUserLibrary() {
    const QString location = library::LocationFromEnvironment();
    if (location.contains(QLatin1String("://")) || QFileInfo(location).isFile()) return location;
    return {};
}

EvidenceResult ExportEvidencePack(const EvidenceRequest& req, const std::atomic<bool>& stop,
                                  const ExportProgress& progress) {
    auto report = [&](int64_t done) {
        if (progress) progress(std::min(done, kTotal), kTotal);
    };
    if (req.records.isEmpty()) return Failed(QStringLiteral("no record files given"));
    // The signer first: a wrong passphrase is told before the records are copied.
    std::unique_ptr<CmsSigner> signer;
    std::string why;
    if (!req.signing.empty()) {
        signer = std::make_unique<CmsSigner>();
        if (!signer->Load(req.signing, &why)) return Failed(Q(why));
    }
    EvidenceFolder folder;
    if (!folder.Open(req.out_dir.toStdString(), &why)) return Failed(Q(why));
    EvidenceCustody custody = CustodyOf(req);
    if (signer) custody.signature = signer->Subject();
    custody.time_stamp = req.tsa_url.toStdString();

    // The records, copied and verified; everything else is made from the copies.
    uint64_t total_bytes = 0;
    for (const QString& r : req.records) total_bytes += uint64_t(std::max<qint64>(0, QFileInfo(r).size()));
    total_bytes = std::max<uint64_t>(1, total_bytes);
    std::vector<EvidenceRecordCopy> copies;
    uint64_t before = 0;
    for (const QString& r : req.records) {
        EvidenceRecordCopy copy;
        CustodyRecord facts;
        if (!CustodyOfFile(r.toStdString(), &facts))
            return Failed(r + QStringLiteral(": cannot open: ") + QString::fromLocal8Bit(std::strerror(errno)));
        const auto copied = [&](uint64_t n) { report(int64_t((before + n) * kCopied / total_bytes)); };
        if (!folder.CopyRecord(r.toStdString(), &copy, copied, &stop, &why))
            return stop ? Stopped() : Failed(Q(why));
        before += copy.size;
        facts.relative = copy.relative;
        facts.sha256 = copy.sha256;
        custody.records.push_back(facts);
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
    if (range.empty())
        return Failed(req.records.join(QStringLiteral(", ")) +
                      QStringLiteral(": no pictures between --from and --to"));
    std::vector<size_t> first_joined(trips.size(), 0);
    for (size_t r = 1; r < trips.size(); ++r)
        first_joined[r] = first_joined[r - 1] + trips[r - 1].pictures.size();
    auto inside = [&](size_t record, size_t picture) {
        const size_t j = first_joined[record] + picture;
        return j >= range.begin && j < range.end;
    };

    const std::vector<RecorderClock> clocks = recorder_clocks(trips, req.zone_name);
    for (size_t r = 0; r < clocks.size(); ++r)
        custody.records[r].clock = ClockDescription(clocks[r]).toStdString();
    LookUpImports(req.library, &custody);
    std::vector<std::vector<DrivingEvent>> events(trips.size());
    std::vector<std::vector<Bookmark>> bookmarks(trips.size());
    EvidenceReportInput in;
    in.copies = copies;
    in.trips = &trips;
    in.clocks = clocks;
    in.range_text = RangeText(req);
    in.map_tiles = req.map_tiles;
    in.clip = req.clip;
    in.custody = &custody;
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
    if (!folder.WriteFile("custody.json", CustodyJson(custody).toStdString(), &why) ||
        !folder.WriteFile(kEvidenceVerifyName, VerifyInstructions(bool(signer), !req.tsa_url.isEmpty()), &why))
        return Failed(Q(why));
    std::string sums;
    if (!folder.WriteSums(&why, &sums)) return Failed(Q(why));
    const SealResult seal =
        SealEvidencePack(folder, sums, signer.get(), req.tsa_url, req.tsa_timeout_ms, stop);
    if (stop) return Stopped();
    if (!seal.ok) return Failed(seal.error);
    result.stamp_time = seal.stamp_time;
    result.signer = custody.signature;
    if (!folder.Commit(&why)) return Failed(Q(why));
    report(kTotal);
    result.files = folder.Files();
    result.outcome.kind = ExportOutcome::Done;
    return result;
}

}  // namespace kov
