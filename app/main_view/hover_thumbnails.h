#pragma once
// The small picture over the position slider where the mouse hovers: the key picture at or
// before that moment with its time, decoded on a thread of its own and kept per record.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kov {

class CBitmapSlider;
class CThumbnailPopup;
class RecordPictures;

class CHoverThumbnails : public QObject {
public:
    // `record` names the record loaded for playback (empty: none, no popup). The popup stands
    // above `keep_clear` (may be null), which shares the slider's time axis: the part of it at
    // the hovered moment is what the user is reading.
    CHoverThumbnails(QWidget* view, CBitmapSlider* slider, QWidget* keep_clear,
                     std::function<QString()> record);
    ~CHoverThumbnails() override;

    CThumbnailPopup* Popup() const { return m_pPopup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Request {
        std::string path;
        int64_t index = -1;
    };
    void Hover(int x);
    void Run();
    // On the worker: the picture and time of a request (null image when it cannot be decoded).
    void Decode(const Request& r, QImage* picture, QString* time);

    QWidget* m_pView;
    CBitmapSlider* m_pSlider;
    QPointer<QWidget> m_pKeepClear;
    CThumbnailPopup* m_pPopup;
    std::function<QString()> m_record;
    int m_nHoverX = 0;
    bool m_bHovering = false;

    std::mutex m_lock;
    std::condition_variable m_wake;
    Request m_wanted;  // the latest hover wins; under m_lock
    bool m_bHasWanted = false;
    bool m_bStop = false;

    // The worker's own: the open record and its key pictures made small.
    std::unique_ptr<RecordPictures> m_pictures;
    std::string m_openPath;
    std::map<int64_t, QImage> m_cache;
    std::thread m_thread;
};

}  // namespace kov
