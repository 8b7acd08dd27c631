#include "app/main_view/event_pictures.h"

#include <QMetaObject>

#include <algorithm>

#include "app/main_view/small_key_picture.h"
#include "trip/record_pictures.h"

namespace kov {

CEventPictures::CEventPictures(QObject* parent) : QObject(parent), m_thread(&CEventPictures::Run, this) {}

CEventPictures::~CEventPictures() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString CEventPictures::Key(const QString& path, int64_t picture) {
    return path + u'\n' + QString::number(picture);
}

void CEventPictures::Want(const std::vector<Wanted>& wanted) {
    std::vector<std::pair<std::string, int64_t>> next;
    for (const Wanted& w : wanted)
        if (!Made(w.path, w.picture)) next.emplace_back(w.path.toStdString(), w.picture);
    {
        std::lock_guard<std::mutex> g(m_lock);
        // The one on the worker now comes without being asked again.
        next.erase(std::remove(next.begin(), next.end(), m_making), next.end());
        m_waiting = std::move(next);
        std::reverse(m_waiting.begin(), m_waiting.end());  // taken from the back
    }
    m_wake.notify_all();
}

const QImage* CEventPictures::Find(const QString& path, int64_t picture) const {
    const QImage* image = m_kept.object(Key(path, picture));
    return image && !image->isNull() ? image : nullptr;
}

void CEventPictures::Run() {
    for (;;) {
        std::pair<std::string, int64_t> next;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_wake.wait(g, [this] { return m_stop || !m_waiting.empty(); });
            if (m_stop) return;
            next = std::move(m_waiting.back());
            m_waiting.pop_back();
            m_making = next;
        }
        const QImage image = Make(next.first, next.second);
        const QString path = QString::fromStdString(next.first);
        const qint64 picture = next.second;
        QMetaObject::invokeMethod(
            this,
            [this, path, picture, image] {
                m_kept.insert(Key(path, picture), new QImage(image));
                emit made(path, picture, image);
            },
            Qt::QueuedConnection);
        std::lock_guard<std::mutex> g(m_lock);
        m_making = {};
    }
}

QImage CEventPictures::Make(const std::string& path, int64_t picture) {
    if (path != m_openPath) {
        m_openPath = path;
        m_open = std::make_unique<RecordPictures>(RecordPictures::Planes::Colour);
        std::string error;
        if (!m_open->open(path, &error)) m_open.reset();
    }
    if (!m_open || m_open->count() == 0) return {};
    return SmallKeyPicture(*m_open, KeyPictureAtOrBefore(*m_open, picture), kWidth);
}

}  // namespace kov
