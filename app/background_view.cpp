/*
 * Paints the skin's background picture, loaded on the first paint and then kept, or plain black
 * when it cannot be loaded.
 */
#include "app/background_view.h"

#include <QPainter>

#include "platform/qt/skin_image.h"

namespace kov {

CBackgroundView::CBackgroundView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBackgroundView::~CBackgroundView() = default;

void CBackgroundView::paintEvent(QPaintEvent*) {
    if (!m_loaded) {
        m_background = LoadSkinPixmap(kBackgroundSkinId);
        // Set even after a failed load, so that a missing picture is not looked for again on each
        // paint.
        m_loaded = true;
    }
    QPainter p(this);
    if (m_background.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawPixmap(0, 0, m_background);
}

}  // namespace kov
