// For scripts and benchmarks (kov-manager --play-log FILE): a JSON line for each record that
// starts playing, for each wait of half a second or more between two pictures of the main video
// window, and when pictures have stopped for two seconds (as at the end of the play list), each
// with the time since start and the program's resident memory. The record lines name the
// decoder in use, and a line says when it changes (a fall-back to software). The idle line gives
// the wall time from the first picture to the last since the last idle ("wall_s") and the record
// time their timestamps covered ("record_s"), and the pictures backward play left out because
// decoding could not keep up ("dropped").
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "engine/hw_decoder.h"

namespace kov {

class C_mirn_eye_player_exe_view;

class PlaybackLog : public QObject {
    Q_OBJECT
public:
    explicit PlaybackLog(QObject* parent = nullptr);
    ~PlaybackLog() override;

    // Opens (replaces) `path` and starts watching `view`; false, with the reason in `error`,
    // when the file cannot be written.
    bool Start(const QString& path, C_mirn_eye_player_exe_view* view, QString* error);

    // Resident memory of this process, and the heap memory in use, in KiB (0 when unknown).
    static int64_t ResidentKib();
    static int64_t HeapInUseKib();

private:
    void Poll();
    int64_t DroppedPictures() const;
    void Write(const QString& event, QJsonObject fields);
    void WriteRecordLine();
    void WriteDecoderChanges(const std::vector<DecoderChoice>& reports);

    // The decoders' reports in the order they came, from their threads; taken by each poll.
    struct Reports {
        std::mutex lock;
        std::vector<DecoderChoice> waiting;
    };

    QFile file_;
    QPointer<C_mirn_eye_player_exe_view> view_;
    QTimer poll_;
    QElapsedTimer clock_;
    std::set<QString> records_;
    QString current_;
    uint64_t pictures_ = 0;
    qint64 last_picture_ms_ = -1;
    double longest_wait_s_ = 0;
    // Since pictures started after the last idle: when the first came, the record time covered.
    qint64 first_picture_ms_ = 0;
    int64_t record_ms_ = 0;
    int64_t last_timestamp_ = -1;
    QString timestamp_record_;
    bool idle_ = true;
    int64_t rss_before_kib_ = 0, heap_before_kib_ = 0;
    int decoder_listener_ = 0;
    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    DecoderChoice written_;                 // the decoder as last written
    std::optional<DecoderChoice> opened_;   // the last choice a decoder made at open
};

}  // namespace kov
