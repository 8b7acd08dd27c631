/*
 * Draws a slider from bitmaps and turns mouse movement into a position that is reported to the
 * parent widget. Pos2Pixel and Pixel2Pos convert between a value and the pixel of the thumb's
 * centre, and both painting and dragging rely on them. A press starts a drag, and HandleMove
 * limits the pointer to the track, converts it and hands it to SetPosition, which stores, repaints
 * and posts. Range, margins and bitmaps feed this conversion, so they belong in place before a
 * position is set.
 */
#include "ui/controls/bitmap_slider.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/qt/posted_message.h"
#include "platform/qt/skin_image.h"
#include "ui/controls/dlg_item.h"
#include "ui/controls/mem_dc.h"

namespace kov {
namespace {

// Converting a NaN or a double outside int's range to int is undefined in C++, so both are dealt
// with first. The fraction is cut towards zero.
int trunc_to_int(double v) {
    if (!(v == v)) return 0;  // NaN
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(std::trunc(v));
}

// Lower and upper bound with the lower one winning when they cross (a tiny control).
int clamp_low_first(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// An id of 0 sets no control id. Focus comes by clicking, not by the Tab key.
CBitmapSlider::CBitmapSlider(QWidget* parent, int id) : QWidget(parent) {
    if (id != 0) SetDlgCtrlID(this, id);
    setFocusPolicy(Qt::ClickFocus);
    // Every paint covers the whole client area from the off-screen buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_rect = rect();
}

CBitmapSlider::~CBitmapSlider() = default;

bool CBitmapSlider::SetChannelBitmaps(int channel_id, int active_channel_id) {
    return SetChannelPixmaps(LoadSkinPixmap(channel_id), LoadSkinPixmap(active_channel_id));
}

bool CBitmapSlider::SetThumbBitmaps(int thumb_id, int active_thumb_id) {
    return SetThumbPixmaps(LoadSkinPixmap(thumb_id), LoadSkinPixmap(active_thumb_id));
}

// Both bitmaps are needed; if either is null, the pair is dropped and false returned. The control
// takes the channel's size, in logical pixels, so a high-density bitmap is not counted too large.
bool CBitmapSlider::SetChannelPixmaps(const QPixmap& channel, const QPixmap& active_channel) {
    if (channel.isNull() || active_channel.isNull()) {
        m_bmChannel = QPixmap();
        m_bmChannelActive = QPixmap();
        return false;
    }
    m_bmChannel = channel;
    m_bmChannelActive = active_channel;
    m_bChannelActive = true;
    const QSize size = channel.deviceIndependentSize().toSize();
    m_nWidth = size.width();
    m_nHeight = size.height();
    resize(size);
    // Set here as well, because Qt can hold back the resize event of a hidden widget until it is
    // shown.
    m_rect = rect();
    m_bChannel = true;
    return true;
}

bool CBitmapSlider::SetThumbPixmaps(const QPixmap& thumb, const QPixmap& active_thumb) {
    if (thumb.isNull() || active_thumb.isNull()) {
        m_bmThumb = QPixmap();
        m_bmThumbActive = QPixmap();
        return false;
    }
    m_bmThumb = thumb;
    m_bmThumbActive = active_thumb;
    const QSize size = thumb.deviceIndependentSize().toSize();
    m_nThumbWidth = size.width();
    m_nThumbHeight = size.height();
    // Without a channel bitmap the track spans the control's own rectangle.
    if (!m_bChannel) {
        m_nWidth = m_rect.width();
        m_nHeight = m_rect.height();
    }
    m_bThumbActive = true;
    m_bThumb = true;
    return true;
}

// Only stores the limits; the position is clamped to them the next time SetPosition runs.
void CBitmapSlider::SetRange(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
}

void CBitmapSlider::SetMargin(int left, int top, int right, int bottom) {
    m_nMarginLeft = left;
    m_nMarginTop = top;
    m_nMarginRight = right;
    m_nMarginBottom = bottom;
}

void CBitmapSlider::Enable(bool enable) {
    m_bEnable = enable;
    // Disabling during a drag ends it and gives back the mouse, so later moves do nothing in
    // HandleMove.
    if (!enable && m_bDragging) {
        m_bDragging = false;
        if (mouseGrabber() == this) releaseMouse();
    }
    update();
}

// The distance the thumb's centre can travel. A width of 200 with margins of 5 and a thumb of 10
// leaves 180.
int CBitmapSlider::TrackLength() const {
    return m_bVertical ? m_nHeight - m_nMarginBottom - m_nMarginTop - m_nThumbHeight
                       : m_nWidth - m_nMarginRight - m_nMarginLeft - m_nThumbWidth;
}

// Gives the thumb's centre, not its edge. With that track of 180 and a range of 0 to 100, value 50
// lands at 5 + 90 + 5 = 100.
int CBitmapSlider::Pos2Pixel(int value) const {
    const int start = m_bVertical ? m_nMarginTop + m_nThumbHeight / 2
                                  : m_nMarginLeft + m_nThumbWidth / 2;
    if (m_nMax == m_nMin) return start;  // no range: everything sits at the start
    // Widened to double before subtracting, so a range wider than an int does not overflow.
    const double part = (static_cast<double>(value) - m_nMin) / (static_cast<double>(m_nMax) - m_nMin);
    return (m_bVertical ? m_nMarginTop : m_nMarginLeft) + trunc_to_int(part * TrackLength()) +
           (m_bVertical ? m_nThumbHeight / 2 : m_nThumbWidth / 2);
}

// The reverse of Pos2Pixel: pixel 100 on the same track gives 90 / 180 * 100 = 50. Pixel 101 gives
// 50.55, cut to 50, so several pixels can share one value.
int CBitmapSlider::Pixel2Pos(int pixel) const {
    const int length = TrackLength();
    if (length == 0) return m_nMin;  // no track to measure along
    const double offset = m_bVertical ? static_cast<double>(pixel) - m_nThumbHeight / 2 - m_nMarginTop
                                      : static_cast<double>(pixel) - m_nThumbWidth / 2 - m_nMarginLeft;
    return trunc_to_int(offset / length * (static_cast<double>(m_nMax) - m_nMin) + m_nMin);
}

void CBitmapSlider::Post(unsigned msg, quintptr wParam, qintptr lParam) {
    postMessage(parentWidget(), msg, wParam, lParam);
}

void CBitmapSlider::SetPosition(int value) {
    // If the limits are crossed, the minimum wins.
    m_nPos = std::max(m_nMin, std::min(value, m_nMax));
    // repaint draws at once, where update would wait for the event loop, so the thumb has moved
    // before the message is posted.
    repaint();
    // The value before clamping, in the high word.
    Post(WM_HSCROLL, static_cast<quintptr>(static_cast<qintptr>(value) * 65536),
         reinterpret_cast<qintptr>(this));
}

void CBitmapSlider::resizeEvent(QResizeEvent* e) {
    m_rect = rect();
    // With a channel bitmap the track keeps the bitmap's size whatever size the control gets.
    if (!m_bChannel) {
        m_nWidth = m_rect.width();
        m_nHeight = m_rect.height();
    }
    QWidget::resizeEvent(e);
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    QPainter target(this);
    CMemDC dc(target, m_rect);
    QPainter& p = dc.painter();

    if (m_bChannel) {
        if (m_bChannelActive && m_bEnable) {
            // The active bitmap covers the start up to the thumb's centre and the plain one the
            // rest. Source and target rectangles are equal, so the two parts meet without a shift.
            const int c = Pos2Pixel(m_nPos);
            if (m_bVertical) {
                p.drawPixmap(QRect(0, 0, m_nWidth, c), m_bmChannelActive, QRect(0, 0, m_nWidth, c));
                p.drawPixmap(QRect(0, c, m_nWidth, m_nHeight - c), m_bmChannel,
                             QRect(0, c, m_nWidth, m_nHeight - c));
            } else {
                p.drawPixmap(QRect(0, 0, c, m_nHeight), m_bmChannelActive, QRect(0, 0, c, m_nHeight));
                p.drawPixmap(QRect(c, 0, m_nWidth - c, m_nHeight), m_bmChannel,
                             QRect(c, 0, m_nWidth - c, m_nHeight));
            }
        } else {
            p.drawPixmap(0, 0, m_bmChannel);
        }
    }

    // Puts back the background saved by the previous paint, before a new piece is saved; otherwise
    // the old thumb could end up in the saved piece. -1 means nothing is saved.
    if (m_nThumbBgX != -1) {
        p.drawPixmap(m_nThumbBgX, m_nThumbBgY, m_bmThumbBg);
        m_nThumbBgX = m_nThumbBgY = -1;
    }

    if (m_bThumb && m_bEnable) {
        const int c = Pos2Pixel(m_nPos);
        const QPoint at = m_bVertical ? QPoint(m_nMarginLeft, c - m_nThumbHeight / 2)
                                      : QPoint(c - m_nThumbWidth / 2, m_nMarginTop);
        // Needed only without a channel, as a channel is drawn afresh under the thumb in every
        // paint. The image starts at m_rect's corner, hence the subtraction.
        if (!m_bChannel && dc.image()) {
            // Keep what lies under the thumb so the next paint can put it back.
            m_bmThumbBg = QPixmap::fromImage(
                dc.image()->copy(QRect(at - m_rect.topLeft(), QSize(m_nThumbWidth, m_nThumbHeight))));
            m_nThumbBgX = at.x();
            m_nThumbBgY = at.y();
        }
        p.drawPixmap(at, m_bDragging && m_bThumbActive ? m_bmThumbActive : m_bmThumb);
    }

    if (m_bDrawFocusRect && m_bFocus && m_bEnable) {
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced to keep it inside.
        p.drawRect(m_rect.adjusted(0, 0, -1, -1));
        m_bFocusRect = true;
    } else {
        m_bFocusRect = false;
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    // A short pause lets a quick click settle before the thumb follows it.
    QThread::msleep(150);
    if (!m_bEnable) return;
    setFocus(Qt::MouseFocusReason);
    m_bDragging = true;
    const QPoint pt = e->position().toPoint();
    const int c = m_bVertical ? pt.y() : pt.x();
    const int at = Pos2Pixel(m_nPos);
    const int half = m_bVertical ? m_nThumbHeight / 2 : m_nThumbWidth / 2;
    // A press on the thumb keeps its distance from the centre, so the thumb does not jump: centre
    // 100, half 5, press at 103 gives 3. A press at 140 is off the thumb and gives 0, which brings
    // the centre to the pointer.
    m_nMouseOffset = std::abs(c - at) > half ? 0 : c - at;
    // Called on the press itself, so a click on the track moves the thumb without any mouse
    // movement.
    HandleMove(pt);
    update();
}

void CBitmapSlider::HandleMove(const QPoint& pt) {
    if (!m_bDragging || !m_bEnable) return;
    const int c = (m_bVertical ? pt.y() : pt.x()) - m_nMouseOffset;
    // Keeps the centre half a thumb inside the margins: 10 to 190 in the example of width 200.
    const int a = m_bVertical
        ? clamp_low_first(c, m_nMarginTop + m_nThumbHeight / 2,
                          m_nHeight - m_nMarginBottom - m_nThumbHeight / 2)
        : clamp_low_first(c, m_nMarginLeft + m_nThumbWidth / 2,
                          m_nWidth - m_nMarginRight - m_nThumbWidth / 2);
    // Compared in pixels, so a movement that leaves the thumb where it is posts nothing.
    if (a != Pos2Pixel(m_nPos)) {
        // Must come before the Post below, which sends the clamped m_nPos. The parent is thus sent
        // WM_HSCROLL first and WM_SLIDER_DRAG second.
        SetPosition(Pixel2Pos(a));
        Post(WM_SLIDER_DRAG, static_cast<quintptr>(GetDlgCtrlID(this)), m_nPos);
    }
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* e) {
    HandleMove(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* e) {
    // The end message carries the last position set; a disabled slider sends none.
    if (e->button() == Qt::LeftButton && m_bEnable) {
        m_bDragging = false;
        update();
        Post(WM_SLIDER_DRAG_END, static_cast<quintptr>(GetDlgCtrlID(this)), m_nPos);
    }
    QWidget::mouseReleaseEvent(e);
}

// The repaint makes the dotted focus rectangle appear, if it is switched on; focusOutEvent removes
// it the same way.
void CBitmapSlider::focusInEvent(QFocusEvent* e) {
    m_bFocus = true;
    update();
    QWidget::focusInEvent(e);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* e) {
    m_bFocus = false;
    update();
    QWidget::focusOutEvent(e);
}

}  // namespace kov
