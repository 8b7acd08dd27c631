/*
 * Paints a button from one of four pixmaps and keeps the mouse state that chooses among them. The
 * mouse handlers set the hover flag, the down flag and the press state, and CurrentPicture turns
 * the flags into a picture at paint time. The handlers also pass their events to QAbstractButton,
 * which makes the click, with hitButton limiting it to the window region.
 */
#include "ui/controls/ui_track_look_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/skin_image.h"
#include "ui/controls/dlg_item.h"

namespace kov {

CUITrackLookButton::CUITrackLookButton(QWidget* parent, int id) : QAbstractButton(parent) {
    if (id != 0) SetDlgCtrlID(this, id);
    // Without tracking, moves arrive only while a mouse button is held, so the hover picture would
    // not appear.
    setMouseTracking(true);
    // The picture covers the whole button; nothing below it needs painting.
    setAttribute(Qt::WA_NoSystemBackground);
}

CUITrackLookButton::~CUITrackLookButton() = default;

void CUITrackLookButton::SetBitmaps(int normal_id, int hover_id, int disabled_id, int pressed_id) {
    SetPixmaps(LoadSkinPixmap(normal_id), LoadSkinPixmap(hover_id), LoadSkinPixmap(disabled_id),
               LoadSkinPixmap(pressed_id));
}

void CUITrackLookButton::SetPixmaps(const QPixmap& normal, const QPixmap& hover,
                                    const QPixmap& disabled, const QPixmap& pressed) {
    m_normal = normal;
    m_hover = hover;
    m_disabled = disabled;
    m_pressed = pressed;
    update();
}

void CUITrackLookButton::SetWindowRegion(const QRegion& region) {
    m_region = region;
    if (region.isEmpty()) clearMask();
    else setMask(region);
    update();
}

// An empty region stands for the whole rectangle. Hover and clicks share this test, so they agree
// on the button's shape.
bool CUITrackLookButton::HitTest(const QPoint& p) const {
    const QRegion region = m_region.isEmpty() ? QRegion(rect()) : m_region;
    return region.boundingRect().contains(p) && region.contains(p);
}

bool CUITrackLookButton::hitButton(const QPoint& pos) const { return HitTest(pos); }

const QPixmap& CUITrackLookButton::PixmapOf(Picture p) const {
    switch (p) {
    case Picture::Hover: return m_hover;
    case Picture::Disabled: return m_disabled;
    case Picture::Pressed: return m_pressed;
    default: return m_normal;
    }
}

// Disabled outranks pressed, and pressed outranks hover. A disabled button without a disabled
// picture shows the normal one; if that is null too, the result is None and nothing is painted.
CUITrackLookButton::Picture CUITrackLookButton::CurrentPicture() const {
    Picture p = Picture::Normal;
    if (!isEnabled()) p = Picture::Disabled;
    else if (m_bButtonDown) p = Picture::Pressed;
    else if (m_bHover) p = Picture::Hover;
    if (PixmapOf(p).isNull()) p = Picture::Normal;
    if (m_normal.isNull() && p == Picture::Normal) p = Picture::None;
    return p;
}

QSize CUITrackLookButton::sizeHint() const {
    // A 64x32 pixmap with a device pixel ratio of 2 gives 32x16.
    return m_normal.isNull() ? QSize(16, 16) : m_normal.deviceIndependentSize().toSize();
}

void CUITrackLookButton::paintEvent(QPaintEvent*) {
    const Picture p = CurrentPicture();
    if (p == Picture::None) return;
    QPainter painter(this);
    if (!m_region.isEmpty()) painter.setClipRegion(m_region);
    // Copied 1:1 from the top-left corner; the widget's own rectangle cuts it to size.
    painter.drawPixmap(0, 0, PixmapOf(p));
}

void CUITrackLookButton::mouseMoveEvent(QMouseEvent* e) {
    if (m_bButtonDown) {
        m_bHover = false;
    } else if (HitTest(e->position().toPoint())) {
        if (!m_bHover) {
            m_bHover = true;
            repaint();
        }
        m_nPressState = m_bButtonDown ? 1 : 2;
    } else {
        m_bHover = false;
        repaint();
    }
    QAbstractButton::mouseMoveEvent(e);
}

void CUITrackLookButton::leaveEvent(QEvent* e) {
    m_bHover = false;
    m_bButtonDown = false;
    m_nPressState = 2;
    repaint();
    QAbstractButton::leaveEvent(e);
}

void CUITrackLookButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bButtonDown = true;
        m_nPressState = 1;
    }
    QAbstractButton::mousePressEvent(e);
}

void CUITrackLookButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bButtonDown = false;
        // State 0 lasts from a double click to its release, unless the mouse moves over the button
        // in between. After a single press the state is 1, so hover stays off until the next move.
        m_bHover = m_nPressState == 0 && HitTest(e->position().toPoint());
        m_nPressState = 2;
        repaint();
    }
    // The base handler emits clicked, so slots already see the button released.
    QAbstractButton::mouseReleaseEvent(e);
}

void CUITrackLookButton::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractButton::mouseDoubleClickEvent(e);
        return;
    }
    m_bButtonDown = true;
    m_nPressState = 1;
    // Must be repaint: update() would paint later, when the down flag is already cleared.
    repaint();  // the pressed picture flashes
    m_nPressState = 0;
    // A double click presses the button again, so the following release clicks it.
    QAbstractButton::mousePressEvent(e);
    m_bButtonDown = false;
}

}  // namespace kov
