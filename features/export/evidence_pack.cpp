#include "features/export/evidence_pack.h"
#include "features/export/std_text.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/file_io.h"
#include "features/export/evidence_custody.h"
#include "library/fleet.h"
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
// Each value is where a phase ends: copying runs from 0 to 400, reading to 480, stills and report
// to 600, route and data to 650, and the clip takes the rest.
constexpr int64_t kCopied = 400, kRead = 480, kReported = 600, kData = 650;


std::string JoinedPaths(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths) out += (out.empty() ? "" : ", ") + p;
    return out;
}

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

QString RangeText(const EvidenceRequest& req, TextUse use) {
    auto one = [use](const ClipTime& t) {
        if (t.kind == ClipTime::Seconds) return QStringLiteral("%1 s").arg(double(t.ms) / 1000);
        if (t.kind == ClipTime::TimeOfDay) {
            const int64_t s = t.ms / 1000;
            return QStringLiteral("%1:%2:%3")
                .arg(s / 3600, 2, 10, QChar('0'))
                .arg(s / 60 % 60, 2, 10, QChar('0'))
                .arg(s % 60, 2, 10, QChar('0'));
        }
        if (t.kind == ClipTime::Picture) return TextOf(lang::REPORT_RANGE_PICTURE, use).arg(t.ms);
        return QString();
    };
    if (req.from.kind == ClipTime::None && req.to.kind == ClipTime::None)
        return TextOf(lang::REPORT_RANGE_WHOLE, use);
    return TextOf(lang::REPORT_RANGE, use)
        .arg(req.from.kind == ClipTime::None ? TextOf(lang::REPORT_RANGE_START, use) : one(req.from),
             req.to.kind == ClipTime::None ? TextOf(lang::REPORT_RANGE_END, use) : one(req.to));
}

// One choice of the request, in English for custody.json and shown in the report.
CustodyOption OptionOf(const LangText& name, const std::function<QString(TextUse)>& value) {
    return {name, value(TextUse::Data).toStdString(), value(TextUse::Shown)};
}

// The custody record's part that does not come from the records.
EvidenceCustody CustodyOf(const EvidenceRequest& req) {
    EvidenceCustody c = CustodyNow();
    c.action = req.action.empty() ? std::string("(not given)") : req.action;
    c.action_shown = req.action_shown;
    c.options = {
        OptionOf(lang::REPORT_OPTION_RANGE, [&](TextUse use) { return RangeText(req, use); }),
        OptionOf(lang::REPORT_OPTION_TILES,
                 [&](TextUse use) {
                     return req.map_tiles.isEmpty() ? TextOf(lang::REPORT_TILES_NONE, use) : req.map_tiles;
                 }),
        OptionOf(lang::REPORT_OPTION_CLIP,
                 [&](TextUse use) {
                     return TextOf(req.clip ? lang::REPORT_CLIP_BURNT : lang::REPORT_CLIP_NONE, use);
                 }),
        OptionOf(lang::REPORT_OPTION_THRESHOLD,
                 [&](TextUse) { return QStringLiteral("%1 mg").arg(req.events.threshold_mg); })};
    c.files.push_back({"records/", lang::REPORT_KIND_MASTER, lang::REPORT_ABOUT_RECORDS});
    c.files.push_back({"report.pdf", lang::REPORT_KIND_REPORT, lang::REPORT_ABOUT_REPORT});
    c.files.push_back({"route.gpx", lang::REPORT_KIND_DERIVED, lang::REPORT_ABOUT_GPX});
    c.files.push_back({"data.csv", lang::REPORT_KIND_DERIVED, lang::REPORT_ABOUT_CSV});
    if (req.clip) c.files.push_back({"clip.mp4", lang::REPORT_KIND_WORKING_COPY, lang::REPORT_ABOUT_CLIP});
    c.files.push_back({"custody.json", lang::REPORT_KIND_CUSTODY, lang::REPORT_ABOUT_CUSTODY});
    c.files.push_back({kEvidenceVerifyName, lang::REPORT_KIND_INSTRUCTIONS, lang::REPORT_ABOUT_VERIFY});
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
    // What the audit log says was done with each record before this pack.
    const auto fleet = library::Fleet::Open(location, library::Access::Read, &error);
    for (CustodyRecord& r : c->records) {
        std::vector<library::AuditRow> rows;
        library::AuditQuery q;
        q.sha256 = r.sha256;
        if (!fleet || !fleet->AuditLines(q, &rows, &error)) {
            c->library += " (audit log not readable: " + error.toStdString() + ")";
            return;
        }
        for (const library::AuditRow& a : rows)
            r.audit.push_back({a.at_utc, a.os_user, a.host, a.db_role, a.action, a.detail, a.program_version,
                               a.from_picture, a.to_picture});
    }
}

}  // namespace

QString ExistingUserLibrary() {
    const QString location = library::LocationFromEnvironment();
    if (location.contains(QLatin1String("://")) || QFileInfo(location).isFile()) return location;
    return {};
}

namespace {

// One pack being written, step by step: each step says false when the pack cannot go on, with
// `failed` set (a stop leaves it Stopped).
class PackWriter {
public:
    PackWriter(const EvidenceRequest& req, const std::atomic<bool>& stop, const ExportProgress& progress)
        : req_(req), stop_(stop), progress_(progress) {}

    EvidenceResult Run() {
        if (req_.records.empty()) return Failed(QStringLiteral("no record files given"));
        if (!Start() || !CopyRecords() || !ReadCopies() || !CollectItems() || !TakeStills() ||
            !WriteReportAndData() || !WriteClip() || !Finish())
            return stop_ ? Stopped() : failed_;
        result_.outcome.kind = ExportOutcome::Done;
        return result_;
    }

private:
    void Report(int64_t done) {
        if (progress_) progress_(std::min(done, kTotal), kTotal);
    }
    bool Fail(const QString& message) {
        failed_ = Failed(message);
        return false;
    }

    // The signer first: a wrong passphrase is told before the records are copied.
    bool Start() {
        if (!req_.signing.empty()) {
            signer_ = std::make_unique<CmsSigner>();
            if (!signer_->Load(req_.signing, &why_)) return Fail(Q(why_));
        }
        if (!folder_.Open(req_.out_dir.toStdString(), &why_)) return Fail(Q(why_));
        custody_ = CustodyOf(req_);
        if (signer_) custody_.signature = signer_->Subject();
        custody_.time_stamp = req_.tsa_url.toStdString();
        return true;
    }

    // The records, copied and verified; everything else is made from the copies.
    bool CopyRecords() {
        uint64_t total = 0;
        for (const std::string& r : req_.records) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(r, ec);
            if (!ec) total += uint64_t(size);
        }
        total = std::max<uint64_t>(1, total);
        uint64_t before = 0;
        for (const std::string& r : req_.records) {
            EvidenceRecordCopy copy;
            CustodyRecord facts;
            if (!CustodyOfFile(r, &facts))
                return Fail(Q(r) + QStringLiteral(": cannot open: ") + QString::fromLocal8Bit(std::strerror(errno)));
            const auto copied = [&](uint64_t n) { Report(int64_t((before + n) * kCopied / total)); };
            if (!folder_.CopyRecord(r, &copy, copied, &stop_, &why_)) return Fail(Q(why_));
            before += copy.size;
            facts.relative = copy.relative;
            facts.sha256 = copy.sha256;
            custody_.records.push_back(facts);
            copies_.push_back(copy);
        }
        return true;
    }

    bool ReadCopies() {
        for (const EvidenceRecordCopy& c : copies_) {
            if (stop_) return false;
            const std::string path = folder_.PathOf(c.relative);
            FileIO f;
            if (!f.open(path)) return Fail(Q(path) + QStringLiteral(": cannot open the copy"));
            trips_.push_back(read_trip(f, &stop_));
            trips_.back().path = path;
            paths_.push_back(path);
        }
        if (stop_) return false;
        Report(kRead);
        clocks_ = recorder_clocks(trips_, req_.zone_name);
        for (size_t r = 0; r < clocks_.size(); ++r) {
            custody_.records[r].clock = ClockDescription(clocks_[r], TextUse::Data).toStdString();
            custody_.records[r].clock_shown = ClockDescription(clocks_[r], TextUse::Shown);
        }
        LookUpImports(req_.library, &custody_);
        return true;
    }

    // The events and bookmarks inside the part asked for, in time order.
    bool CollectItems() {
        const ClipRange range = resolve_clip_range(build_clip_timeline(trips_), req_.from, req_.to);
        if (range.empty()) {
            const bool whole = req_.from.kind == ClipTime::None && req_.to.kind == ClipTime::None;
            return Fail(Q(JoinedPaths(req_.records)) +
                        (whole ? QStringLiteral(": the records hold no pictures")
                               : QStringLiteral(": no pictures in the range asked for (%1)").arg(RangeText(req_, TextUse::Data))));
        }
        std::vector<size_t> first_joined(trips_.size(), 0);
        for (size_t r = 1; r < trips_.size(); ++r)
            first_joined[r] = first_joined[r - 1] + trips_[r - 1].pictures.size();
        auto inside = [&](size_t record, size_t picture) {
            const size_t j = first_joined[record] + picture;
            return j >= range.begin && j < range.end;
        };
        events_.resize(trips_.size());
        bookmarks_.resize(trips_.size());
        for (size_t r = 0; r < trips_.size(); ++r) {
            events_[r] = find_driving_events(g_samples(trips_[r]), req_.events);
            if (req_.bookmarks) {
                std::string error;
                bookmarks_[r] = req_.bookmarks->Load(copies_[r].sha256, &error);
                if (!error.empty()) return Fail(Q(req_.records[r]) + QStringLiteral(": ") + Q(error));
            }
            for (const DrivingEvent& e : events_[r])
                if (inside(r, e.first)) {
                    EvidenceItem item;
                    item.kind = EvidenceItem::Event;
                    item.record = r;
                    item.picture = e.first;
                    item.event = e;
                    in_.items.push_back(item);
                    ++result_.events;
                }
            if (const std::string past = BookmarksPastTheEndNote(bookmarks_[r], trips_[r].pictures.size());
                !past.empty())
                result_.notes << Q(req_.records[r]) + QStringLiteral(": ") + Q(past);
            for (const Bookmark& b : bookmarks_[r])
                if (b.picture_index >= 0 && size_t(b.picture_index) < trips_[r].pictures.size() &&
                    inside(r, size_t(b.picture_index))) {
                    EvidenceItem item;
                    item.kind = EvidenceItem::Bookmark;
                    item.record = r;
                    item.picture = size_t(b.picture_index);
                    item.note = b.note;
                    in_.items.push_back(item);
                    ++result_.bookmarks;
                }
        }
        std::stable_sort(in_.items.begin(), in_.items.end(), [&](const EvidenceItem& a, const EvidenceItem& b) {
            return first_joined[a.record] + a.picture < first_joined[b.record] + b.picture;
        });
        return true;
    }

    // The pictures of the report: at an event's peak, where the jolt shows.
    bool TakeStills() {
        COverlayBurner burner(true);  // texts as wide as the picture: readable in print
        for (size_t i = 0; i < in_.items.size(); ++i) {
            if (stop_) return false;
            EvidenceItem& it = in_.items[i];
            FileIO f;
            if (!f.open(paths_[it.record])) continue;
            std::string error;
            it.still = EvidenceStill(f, trips_[it.record],
                                     it.kind == EvidenceItem::Event ? it.event.peak : it.picture,
                                     burner, &error);
            Report(kRead + int64_t(i + 1) * (kReported - kRead) / int64_t(in_.items.size() + 1));
        }
        return true;
    }

    // The report, the route (UTC from the sentences) and the data (one row per picture).
    bool WriteReportAndData() {
        in_.copies = copies_;
        in_.trips = &trips_;
        in_.clocks = clocks_;
        in_.range_text = RangeText(req_, TextUse::Shown);
        in_.map_tiles = req_.map_tiles;
        in_.clip = req_.clip;
        in_.custody = &custody_;
        QStringList sources;
        for (const std::string& r : req_.records) {
            const QString dir = QDir::toNativeSeparators(QFileInfo(Q(r)).absolutePath());
            if (!sources.contains(dir)) sources << dir;
        }
        in_.source = sources.join(QStringLiteral(", "));
        QString error;
        if (!WriteEvidenceReport(Q(folder_.PathOf("report.pdf")), in_, &error)) return Fail(error);
        folder_.Adopt("report.pdf");
        Report(kReported);
        GpxStats stats;
        const QByteArray gpx = GpxDocument(
            trips_, QFileInfo(Q(req_.records.front())).completeBaseName(), &stats, &bookmarks_);
        if (!folder_.WriteFile("route.gpx", gpx.toStdString(), &why_)) return Fail(Q(why_));
        std::string csv = csv_header();
        for (size_t r = 0; r < trips_.size(); ++r)
            append_csv_rows(trips_[r], copies_[r].relative, events_[r], &clocks_[r], &csv, bookmarks_[r]);
        if (!folder_.WriteFile("data.csv", csv, &why_)) return Fail(Q(why_));
        if (stop_) return false;
        Report(kData);
        return true;
    }

    bool WriteClip() {
        if (!req_.clip) return true;
        ClipRequest clip;
        clip.files = paths_;
        clip.out = folder_.PathOf("clip.mp4");
        clip.from = req_.from;
        clip.to = req_.to;
        COverlayBurner burner;
        clip.painter = [&burner](uint8_t* const planes[3], const int strides[3], int w, int h,
                                 const FrameInfo& frame) { burner.Burn(planes, strides, w, h, frame); };
        clip.stop = &stop_;
        clip.progress = [&](int64_t done, int64_t total) {
            if (total > 0) Report(kData + done * (kTotal - kData - 1) / total);
        };
        av_log_set_level(AV_LOG_ERROR);
        const ClipResult r = export_clip(clip);
        if (r.status == ClipResult::Stopped) return false;
        if (r.status != ClipResult::Done) return Fail(Q(r.error));
        folder_.Adopt("clip.mp4");
        return true;
    }

    // The custody record, how to check, SHA256SUMS, its signature and time stamp; then the
    // pack goes into place.
    bool Finish() {
        if (stop_) return false;
        if (!folder_.WriteFile("custody.json", CustodyJson(custody_).toStdString(), &why_) ||
            !folder_.WriteFile(kEvidenceVerifyName,
                               VerifyInstructions(bool(signer_), !req_.tsa_url.isEmpty()), &why_))
            return Fail(Q(why_));
        std::string sums;
        if (!folder_.WriteSums(&why_, &sums)) return Fail(Q(why_));
        const SealResult seal =
            SealEvidencePack(folder_, sums, signer_.get(), req_.tsa_url, req_.tsa_timeout_ms, stop_);
        if (stop_) return false;
        if (!seal.ok) return Fail(seal.error);
        result_.stamp_time = seal.stamp_time;
        result_.signer = custody_.signature;
        if (!folder_.Commit(&why_)) return Fail(Q(why_));
        Report(kTotal);
        result_.files = folder_.Files();
        return true;
    }

    const EvidenceRequest& req_;
    const std::atomic<bool>& stop_;
    const ExportProgress& progress_;
    std::unique_ptr<CmsSigner> signer_;
    EvidenceFolder folder_;
    EvidenceCustody custody_;
    std::vector<EvidenceRecordCopy> copies_;
    std::vector<TripRecord> trips_;
    std::vector<std::string> paths_;
    std::vector<RecorderClock> clocks_;
    std::vector<std::vector<DrivingEvent>> events_;
    std::vector<std::vector<Bookmark>> bookmarks_;
    EvidenceReportInput in_;
    EvidenceResult result_, failed_;
    std::string why_;
};

}  // namespace

EvidenceResult ExportEvidencePack(const EvidenceRequest& req, const std::atomic<bool>& stop,
                                  const ExportProgress& progress) {
    return PackWriter(req, stop, progress).Run();
}

}  // namespace kov
