// Off-screen drawing: paint a rectangle of a target into a buffer, then copy the buffer to the
// target in one piece when the CMemDC goes away (no flicker from partial paints).
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

namespace kov {

class CMemDC {
public:
    // `rect` in the target's coordinates; empty means the target's clip box (or its whole
    // device without clipping). With `copy_first` the buffer starts as a copy of what an image
    // or pixmap target holds there; otherwise (and for other targets) it is filled with the
    // target's background colour. Printers and PDF writers are drawn on directly.
    explicit CMemDC(QPainter& target, const QRect& rect = QRect(), bool copy_first = false);
    ~CMemDC();

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // Draw through this; it takes the target's coordinates.
    QPainter& painter() { return m_direct ? m_target : *m_painter; }
    QPainter* operator->() { return &painter(); }

    // The off-screen buffer (null when drawing directly) and the rectangle it covers.
    QImage* image() { return m_direct ? nullptr : &m_image; }
    const QRect& rect() const { return m_rect; }

private:
    QPainter& m_target;
    QRect m_rect;
    bool m_direct = false;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace kov
