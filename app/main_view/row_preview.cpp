#include "app/main_view/row_preview.h"

#include <QMetaObject>

#include <memory>
#include <vector>

#include "engine/engine_types.h"
#include "trip/record_pictures.h"
#include "ui/widgets/video_wnd.h"

namespace kov {

struct CRowPreview::Picture {
    std::vector<uint8_t> planes[3];
    int stride[3] = {0, 0, 0};
    int width = 0, height = 0;
    CalendarTime time{};
};

CRowPreview::CRowPreview(CVideoWnd* preview, QObject* parent)
    : QObject(parent), m_preview(preview), m_thread(&CRowPreview::Run, this) {}

CRowPreview::~CRowPreview() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRowPreview::Show(const QString& path) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_wanted = path.toStdString();
        m_current = ++m_request;
    }
    m_wake.notify_all();
}

void CRowPreview::Cancel() {
    std::lock_guard<std::mutex> g(m_lock);
    m_wanted.clear();
    m_current = ++m_request;
}

void CRowPreview::Run() {
    for (;;) {
        std::string path;
        uint64_t request = 0;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_wake.wait(g, [this] { return m_stop || !m_wanted.empty(); });
            if (m_stop) return;
            path.swap(m_wanted);
            request = m_request;
        }
        auto picture = std::make_shared<Picture>();
        RecordPictures pictures(RecordPictures::Planes::Colour);
        std::string error;
        PicturePlanes planes;
        if (pictures.open(path, &error) && pictures.count() > 0 &&
            pictures.key_picture(0, &planes) && planes.width > 0) {
            picture->width = planes.width;
            picture->height = planes.height;
            for (int i = 0; i < 3; ++i) {
                const int rows = i == 0 ? planes.height : (planes.height + 1) / 2;
                picture->stride[i] = planes.stride[i];
                picture->planes[i].assign(planes.data[i], planes.data[i] + size_t(rows) * size_t(planes.stride[i]));
            }
            pictures.trip().picture_time(0, &picture->time);
        }
        const QString name = QString::fromStdString(path);
        QMetaObject::invokeMethod(
            this,
            [this, name, picture, request] {
                if (request == m_current.load()) Present(name, *picture);
            },
            Qt::QueuedConnection);
    }
}

void CRowPreview::Present(const QString& path, const Picture& p) {
    if (p.width <= 0) {
        m_preview->Clear();
    } else {
        const uint8_t* planes[3] = {p.planes[0].data(), p.planes[1].data(), p.planes[2].data()};
        FrameInfo frame;
        frame.planes = planes;
        frame.width = p.width;
        frame.height = p.height;
        frame.luma_stride = p.stride[0];
        frame.chroma_stride = p.stride[1];
        frame.date_time = p.time;
        std::lock_guard<std::mutex> lock(m_preview->WindowLock());
        CVideoWnd::RenderFrame(m_preview, &frame, 1);
    }
    ++m_shown;
    emit shown(path);
}

}  // namespace kov
