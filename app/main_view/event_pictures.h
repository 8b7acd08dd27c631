#pragma once
// The EVENTS view's small pictures: for each event asked, the key picture at or before its
// picture, decoded on a thread of its own. Only the rows on screen are asked for; the latest
// ask replaces what is still waiting; pictures once made are kept (a few thousand).
#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kov {

class RecordPictures;

class CEventPictures : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;  // pixels; the height follows the record's pictures

    explicit CEventPictures(QObject* parent = nullptr);
    ~CEventPictures() override;

    struct Wanted {
        QString path;
        int64_t picture = 0;
    };
    // The pictures to make next, in this order, in place of those still waiting; those kept are
    // not made again.
    void Want(const std::vector<Wanted>& wanted);
    // A picture made for (path, picture); null when none was made yet or it cannot be decoded.
    const QImage* Find(const QString& path, int64_t picture) const;
    bool Made(const QString& path, int64_t picture) const { return m_kept.contains(Key(path, picture)); }

signals:
    // On the UI thread; `picture` is null when the record gives none.
    void made(const QString& path, qint64 picture, const QImage& image);

private:
    static QString Key(const QString& path, int64_t picture);
    void Run();
    QImage Make(const std::string& path, int64_t picture);

    QCache<QString, QImage> m_kept{4000};  // the UI thread's
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::pair<std::string, int64_t>> m_waiting;  // under m_lock, the next last
    std::pair<std::string, int64_t> m_making;                // under m_lock: on the worker now
    bool m_stop = false;
    // The worker's own: the record open last (neighbouring events share records).
    std::unique_ptr<RecordPictures> m_open;
    std::string m_openPath;
    std::thread m_thread;
};

}  // namespace kov
