/*
 * Buffers drawing in an image and copies it to the target on destruction. The constructor chooses
 * between direct and buffered drawing, and m_direct records the choice for the accessors and the
 * destructor. The target painter is held by reference and must still be active when this object is
 * destroyed.
 */
#include "ui/controls/mem_dc.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>

namespace kov {

CMemDC::CMemDC(QPainter& target, const QRect& rect, bool copy_first) : m_target(target) {
    QPaintDevice* device = target.device();
    const int type = device ? device->devType() : QInternal::UnknownDevice;
    const QPaintEngine* engine = target.paintEngine();
    m_direct = device == nullptr || type == QInternal::Printer || type == QInternal::Picture ||
               (engine && engine->type() == QPaintEngine::Pdf);
    m_rect = rect;
    if (m_rect.isEmpty()) {
        m_rect = target.hasClipping() ? target.clipBoundingRect().toAlignedRect()
                                      : (device ? QRect(0, 0, device->width(), device->height())
                                                : QRect());
    }
    if (m_direct) return;
    // Nothing to cover, so no buffer or second painter is made.
    if (m_rect.isEmpty()) {
        m_direct = true;
        return;
    }
    const qreal dpr = device->devicePixelRatio();
    // The buffer has device pixels: 100 x 20 at a ratio of 1.5 becomes 150 x 30.
    m_image = QImage((QSizeF(m_rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(dpr);
    bool copied = false;
    if (copy_first && (type == QInternal::Image || type == QInternal::Pixmap)) {
        const QImage src = type == QInternal::Image ? *static_cast<QImage*>(device)
                                                    : static_cast<QPixmap*>(device)->toImage();
        QPainter copy(&m_image);
        // The new image is uninitialised, so the copy has to replace its pixels rather than blend
        // with them.
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(QPointF(0, 0), src, QRectF(QPointF(m_rect.topLeft()) * dpr,
                                                 QSizeF(m_rect.size()) * dpr));
        copied = true;
    }
    if (!copied) m_image.fill(target.background().color());
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setFont(target.font());
    m_painter->setPen(target.pen());
    m_painter->setBackground(target.background());
    // Maps the target's m_rect.topLeft() to the buffer's origin, so callers keep the target's
    // coordinates.
    m_painter->translate(-m_rect.topLeft());
}

CMemDC::~CMemDC() {
    if (m_direct) return;
    m_painter->end();
    m_target.drawImage(m_rect.topLeft(), m_image);
}

}  // namespace kov
