#pragma once
// The first picture of a selected row in the preview window while another record plays: the
// record's first key picture decoded on a thread of its own (the player is left alone), the
// latest selection winning.
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kov {

class CVideoWnd;

class CRowPreview : public QObject {
    Q_OBJECT
public:
    explicit CRowPreview(CVideoWnd* preview, QObject* parent = nullptr);
    ~CRowPreview() override;

    // Shows the first picture of `path` in the preview window once it is decoded; a record
    // that gives none leaves the window cleared.
    void Show(const QString& path);
    // Forgets a request still being decoded (the record was loaded for playback meanwhile).
    void Cancel();
    // Previews shown so far (tests).
    uint64_t ShownCount() const { return m_shown; }

signals:
    void shown(const QString& path);

private:
    struct Picture;
    void Run();
    void Present(const QString& path, const Picture& picture);

    CVideoWnd* m_preview;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_wanted;  // under m_lock; empty: nothing to do
    uint64_t m_request = 0;  // under m_lock: the latest request's number
    std::atomic<uint64_t> m_current{0};  // the request the UI still wants
    bool m_stop = false;
    uint64_t m_shown = 0;
    std::thread m_thread;
};

}  // namespace kov
