#include "app/main_view/hover_thumbnails.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "app/main_view/elapsed_text.h"
#include "app/main_view/small_key_picture.h"
#include "trip/record_pictures.h"
#include "ui/controls/bitmap_slider.h"
#include "ui/widgets/thumbnail_popup.h"

namespace kov {

CHoverThumbnails::CHoverThumbnails(QWidget* view, CBitmapSlider* slider, QWidget* keep_clear,
                                   std::function<QString()> record)
    : QObject(view),
      m_pView(view),
      m_pSlider(slider),
      m_pKeepClear(keep_clear),
      m_record(std::move(record)) {
    m_pPopup = new CThumbnailPopup(view);
    m_pPopup->setObjectName("thumbnail popup");
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    slider->setMouseTracking(true);
    slider->installEventFilter(this);
    // Started last, when the members that Run uses are all in place.
    m_thread = std::thread(&CHoverThumbnails::Run, this);
}

CHoverThumbnails::~CHoverThumbnails() {
    {
        // Setting the flag under the lock keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> g(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    // Waits for a decode in progress to finish. Results still queued for this object are discarded
    // by Qt when it is destroyed.
    m_thread.join();
}

bool CHoverThumbnails::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pSlider) {
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() == Qt::NoButton) {
                Hover(e->position().toPoint().x());
            } else {
                m_bHovering = false;
                m_pPopup->hide();
            }
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::Hide) {
            m_bHovering = false;
            m_pPopup->hide();
        }
    }
    // The base class returns false, so the slider still receives the event.
    return QObject::eventFilter(watched, event);
}

void CHoverThumbnails::Hover(int x) {
    const QString path = m_record();
    const int count = m_pSlider->GetRangeMax() - m_pSlider->GetRangeMin();
    if (path.isEmpty() || count <= 0) {
        m_pPopup->hide();
        return;
    }
    m_nHoverX = x;
    m_bHovering = true;
    // Makes the position zero-based and keeps it a valid index: with a range of 0 to 300 the count
    // is 300, and position 300 at the right end becomes 299.
    const int64_t index = std::clamp(m_pSlider->Pixel2Pos(x) - m_pSlider->GetRangeMin(), 0,
                                     count - 1);
    {
        std::lock_guard<std::mutex> g(m_lock);
        // A single slot, not a queue: a newer position overwrites one the worker has not taken
        // yet, so fast movement skips to the latest.
        m_wanted = Request{path.toStdString(), index};
        m_bHasWanted = true;
    }
    m_wake.notify_one();
}

void CHoverThumbnails::Run() {
    for (;;) {
        Request r;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_wake.wait(g, [this] { return m_bStop || m_bHasWanted; });
            if (m_bStop) return;
            // Copied so that the lock is free during the slow decode and hovering does not wait
            // for it.
            r = m_wanted;
            m_bHasWanted = false;
        }
        QImage picture;
        QString time;
        Decode(r, &picture, &time);
        const QString path = QString::fromStdString(r.path);
        QMetaObject::invokeMethod(
            this,
            [this, path, picture, time] {
                // A result for a record no longer loaded, or after the mouse left, is dropped.
                if (m_record() != path || !m_bHovering) return;
                // Uses the latest mouse position, so the popup stays with the mouse even when the
                // picture belongs to a slightly earlier one.
                const QPoint thumb = m_pSlider->mapTo(m_pView, QPoint(m_nHoverX, 0));
                // Two pixels above the slider, or above the widget to keep clear if that is
                // visible and higher: tops at 500 and 470 give 468.
                int bottom = thumb.y() - 2;
                if (m_pKeepClear && m_pKeepClear->isVisible())
                    bottom = std::min(bottom, m_pKeepClear->mapTo(m_pView, QPoint(0, 0)).y() - 2);
                m_pPopup->ShowAt(QPoint(thumb.x(), bottom), picture, time);
            },
            Qt::QueuedConnection);
    }
}

void CHoverThumbnails::Decode(const Request& r, QImage* picture, QString* time) {
    if (r.path != m_openPath) {
        m_cache.clear();
        m_openPath = r.path;
        m_pictures = std::make_unique<RecordPictures>(RecordPictures::Planes::Colour);
        std::string error;
        if (!m_pictures->open(r.path, &error)) m_pictures.reset();
    }
    if (!m_pictures || r.index >= m_pictures->count()) return;
    const TripRecord& trip = m_pictures->trip();
    CalendarTime start{}, at{};
    if (trip.picture_time(0, &start) && trip.picture_time(size_t(r.index), &at))
        *time = ElapsedText(start, at);
    const int64_t key = KeyPictureAtOrBefore(*m_pictures, r.index);
    auto cached = m_cache.find(key);
    if (cached == m_cache.end())
        cached = m_cache.emplace(key, SmallKeyPicture(*m_pictures, key, CThumbnailPopup::kWidth)).first;
    *picture = cached->second;
}

}  // namespace kov
