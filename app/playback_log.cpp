#include "app/playback_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <fstream>
#include <malloc.h>
#include <string>

#include "ui/main_view/main_view.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

namespace {

constexpr int kPollMs = 20;
constexpr qint64 kWaitWorthALineMs = 500;
constexpr qint64 kIdleMs = 2000;

QByteArray Quoted(const QString& text) {
    // A JSON string as one array element, without the brackets.
    QByteArray array = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

PlaybackLog::PlaybackLog(QObject* parent) : QObject(parent) {
    connect(&poll_, &QTimer::timeout, this, &PlaybackLog::Poll);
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
    poll_.start(kPollMs);
    return true;
}

void PlaybackLog::Write(const QByteArray& event, const QByteArray& fields) {
    QByteArray line = "{\"t\":" + QByteArray::number(clock_.elapsed() / 1000.0, 'f', 3) +
                      ",\"event\":\"" + event + "\"";
    if (!fields.isEmpty()) line += "," + fields;
    line += ",\"rss_kib\":" + QByteArray::number(qint64(ResidentKib())) +
            ",\"heap_kib\":" + QByteArray::number(qint64(HeapInUseKib())) + "}\n";
    file_.write(line);
    file_.flush();  // read while the program runs
}

void PlaybackLog::Poll() {
    if (!view_) return;
    const qint64 now = clock_.elapsed();
    if (view_->CurrentRecord() != current_ && !view_->CurrentRecord().isEmpty()) {
        current_ = view_->CurrentRecord();
        records_.insert(current_);
        // The memory as the record before ended (one poll before this one) beside that of now.
        Write("record", "\"file\":" + Quoted(current_) +
                            ",\"records\":" + QByteArray::number(qulonglong(records_.size())) +
                            ",\"rss_before_kib\":" + QByteArray::number(qint64(rss_before_kib_)) +
                            ",\"heap_before_kib\":" + QByteArray::number(qint64(heap_before_kib_)));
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
                Write("wait", "\"seconds\":" + QByteArray::number(wait / 1000.0, 'f', 3));
        }
        pictures_ = pictures;
        last_picture_ms_ = now;
        idle_ = false;
    } else if (!idle_ && now - last_picture_ms_ >= kIdleMs) {
        idle_ = true;
        Write("idle", "\"pictures\":" + QByteArray::number(qulonglong(pictures_)) +
                          ",\"records\":" + QByteArray::number(qulonglong(records_.size())) +
                          ",\"longest_wait\":" + QByteArray::number(longest_wait_s_, 'f', 3));
    }
}

}  // namespace kov
