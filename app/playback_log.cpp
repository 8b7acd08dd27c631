#include "app/playback_log.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

#include "app/main_view/main_view.h"
#include "engine/client_site.h"
#include "engine/hw_decoder.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

namespace {

constexpr int kLogPollMs = 20;
constexpr qint64 kWaitWorthALineMs = 500;
constexpr qint64 kIdleMs = 2000;

}  // namespace

PlaybackLog::PlaybackLog(QObject* parent) : QObject(parent) {
    connect(&poll_, &QTimer::timeout, this, &PlaybackLog::Poll);
}

PlaybackLog::~PlaybackLog() {
    // The listener holds a pointer to this object and must not outlive it. An id of 0 means Start
    // never registered one.
    if (decoder_listener_) RemoveDecoderListener(decoder_listener_);
}

// A report names a record's decoder only once the record line is out: until then it may be the
// record before's, and a record line always comes first. So the first poll of a record writes
// the record line with the last choice made at open among the reports waiting (or the choice an
// opening decoder makes), and every report after that one gets a line when it changes the
// decoder. Which thread came first does not matter.
void PlaybackLog::WriteDecoderChanges(const std::vector<DecoderChoice>& reports) {
    for (const DecoderChoice& c : reports) {
        if (!c.fall_back) opened_ = c;
        if (current_.isEmpty()) continue;
        if (c.decoder == written_.decoder && c.reason == written_.reason) continue;
        written_ = c;
        Write(QStringLiteral("decoder"), {{"decoder", QString::fromStdString(c.decoder)},
                                          {"reason", QString::fromStdString(c.reason)}});
    }
}

int64_t PlaybackLog::ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // For "VmRSS:   51234 kB" the label's six characters are cut off; stoll skips the blanks and
    // stops at the unit, giving 51234.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

int64_t PlaybackLog::HeapInUseKib() {
#if defined(__GLIBC__)
    return int64_t(mallinfo2().uordblks / 1024);
#else
    return 0;
#endif
}

bool PlaybackLog::Start(const QString& path, C_mirn_eye_player_exe_view* view, QString* error) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        if (error) *error = file_.errorString();
        return false;
    }
    view_ = view;
    clock_.start();
    poll_.start(kLogPollMs);
    // Decoders report on their own threads; the polls write the lines. A report that runs as
    // the log goes holds the queue, not the log.
    decoder_listener_ = AddDecoderListener([reports = reports_](const DecoderChoice& c) {
        std::lock_guard<std::mutex> hold(reports->lock);
        reports->waiting.push_back(c);
    });
    return true;
}

void PlaybackLog::Write(const QString& event, QJsonObject fields) {
    // Seconds with a fraction: 1234 ms is written as 1.234.
    fields.insert(QStringLiteral("t"), clock_.elapsed() / 1000.0);
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("rss_kib"), qint64(ResidentKib()));
    fields.insert(QStringLiteral("heap_kib"), qint64(HeapInUseKib()));
    file_.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    file_.flush();  // read while the program runs
}

void PlaybackLog::WriteRecordLine() {
    records_.insert(current_);
    // The memory as the record before ended (one poll before this one) beside that of now.
    Write(QStringLiteral("record"), {{"file", current_},
                                     {"records", qint64(records_.size())},
                                     {"rss_before_kib", qint64(rss_before_kib_)},
                                     {"heap_before_kib", qint64(heap_before_kib_)},
                                     {"decoder", QString::fromStdString(written_.decoder)},
                                     {"decoder_reason", QString::fromStdString(written_.reason)}});
}

int64_t PlaybackLog::DroppedPictures() const {
    // Backward play leaves pictures out when decoding cannot keep up; counted per run.
    I_media_transform* transform = view_ ? view_->Player().transform() : nullptr;
    return transform ? transform->dropped_pictures() : 0;
}

void PlaybackLog::Poll() {
    if (!view_) return;
    const qint64 now = clock_.elapsed();
    std::vector<DecoderChoice> reports;
    {
        std::lock_guard<std::mutex> hold(reports_->lock);
        reports.swap(reports_->waiting);
    }
    if (view_->CurrentRecord() != current_ && !view_->CurrentRecord().isEmpty()) {
        current_ = view_->CurrentRecord();
        // Reports before this record's decoder opened are the record before's.
        auto opened = std::find_if(reports.rbegin(), reports.rend(),
                                   [](const DecoderChoice& c) { return !c.fall_back; });
        if (opened != reports.rend()) {
            opened_ = *opened;
            reports.erase(reports.begin(), opened.base());
        } else {
            reports.clear();
        }
        written_ = opened_ ? *opened_ : CurrentDecoderChoice();
        WriteRecordLine();
    }
    WriteDecoderChanges(reports);
    rss_before_kib_ = ResidentKib();
    heap_before_kib_ = HeapInUseKib();
    const uint64_t pictures = view_->VideoWindow(0)->FramesRendered();
    if (pictures != pictures_) {
        // A wait counts from the picture before, so loading the next record is part of it (and
        // so is a wait long enough to have been reported as idle).
        if (last_picture_ms_ >= 0) {
            const qint64 wait = now - last_picture_ms_;
            longest_wait_s_ = std::max(longest_wait_s_, wait / 1000.0);
            if (wait >= kWaitWorthALineMs)
                Write(QStringLiteral("wait"), {{"seconds", wait / 1000.0}});
        }
        pictures_ = pictures;
        if (idle_) {
            first_picture_ms_ = now;
            record_ms_ = 0;
            last_timestamp_ = -1;
        }
        // The record time the pictures covered: their timestamps' steps within each record.
        const int64_t timestamp = view_->Player().get_current_time();
        if (timestamp >= 0 && last_timestamp_ >= 0 && current_ == timestamp_record_)
            record_ms_ += std::llabs(timestamp - last_timestamp_);
        last_timestamp_ = timestamp;
        timestamp_record_ = current_;
        last_picture_ms_ = now;
        idle_ = false;
    } else if (!idle_ && now - last_picture_ms_ >= kIdleMs) {
        idle_ = true;
        Write(QStringLiteral("idle"), {{"pictures", qint64(pictures_)},
                                       {"records", qint64(records_.size())},
                                       {"longest_wait", longest_wait_s_},
                                       {"wall_s", (last_picture_ms_ - first_picture_ms_) / 1000.0},
                                       {"record_s", record_ms_ / 1000.0},
                                       {"dropped", qint64(DroppedPictures())}});
    }
}

}  // namespace kov
