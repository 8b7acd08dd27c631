#include "app/playback_log.h"

#include <QJsonDocument>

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
    if (decoder_listener_) RemoveDecoderListener(decoder_listener_);
}

void PlaybackLog::DecoderChanged(const QString& decoder, const QString& reason) {
    if (decoder == decoder_ && reason == decoder_reason_) return;
    decoder_ = decoder;
    decoder_reason_ = reason;
    // A decoder made before the first record's line is named by that line.
    if (current_.isEmpty()) return;
    Write(QStringLiteral("decoder"), {{"decoder", decoder}, {"reason", reason}});
}

int64_t PlaybackLog::ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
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
    // Decoders report on their own threads; the line is written on this one.
    decoder_listener_ = AddDecoderListener([this](const DecoderChoice& c) {
        const QString decoder = QString::fromStdString(c.decoder), reason = QString::fromStdString(c.reason);
        QMetaObject::invokeMethod(this, [this, decoder, reason] { DecoderChanged(decoder, reason); },
                                  Qt::QueuedConnection);
    });
    return true;
}

void PlaybackLog::Write(const QString& event, QJsonObject fields) {
    fields.insert(QStringLiteral("t"), clock_.elapsed() / 1000.0);
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("rss_kib"), qint64(ResidentKib()));
    fields.insert(QStringLiteral("heap_kib"), qint64(HeapInUseKib()));
    file_.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
    file_.flush();  // read while the program runs
}

int64_t PlaybackLog::DroppedPictures() const {
    // Backward play leaves pictures out when decoding cannot keep up; counted per run.
    I_media_transform* transform = view_ ? view_->Player().transform() : nullptr;
    return transform ? transform->dropped_pictures() : 0;
}

void PlaybackLog::Poll() {
    if (!view_) return;
    const qint64 now = clock_.elapsed();
    if (view_->CurrentRecord() != current_ && !view_->CurrentRecord().isEmpty()) {
        current_ = view_->CurrentRecord();
        records_.insert(current_);
        const DecoderChoice decoder = CurrentDecoderChoice();
        decoder_ = QString::fromStdString(decoder.decoder);
        decoder_reason_ = QString::fromStdString(decoder.reason);
        // The memory as the record before ended (one poll before this one) beside that of now.
        Write(QStringLiteral("record"), {{"file", current_},
                                         {"records", qint64(records_.size())},
                                         {"rss_before_kib", qint64(rss_before_kib_)},
                                         {"heap_before_kib", qint64(heap_before_kib_)},
                                         {"decoder", decoder_},
                                         {"decoder_reason", decoder_reason_}});
    }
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
