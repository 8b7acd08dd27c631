/*
 * Draws a progress bar as a frame, a background, a coloured segment and optional text over both.
 * SetPos, SetRange and the style bits only feed stored state, from which each paint works out the
 * picture: BarArea takes off the margins, ToPixels scales a value to the bar's length, SegmentRect
 * gives the filled rectangle and BarText the caption. With PBS_SNAKE the segment starts at m_nTail
 * instead of the lower limit. ModifyBarStyle repaints at once, while SetPos and SetRange leave the
 * change to the next paint.
 */
#include "ui/controls/progress_ctrl_x.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "ui/controls/dlg_item.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/select.h"

namespace kov {
namespace {

// "%d" takes the number and "%%" is a percent sign; anything else is kept as written, so a
// format can never read more arguments than the one number it is given.
QString format_number(const QString& format, int n) {
    // "%d%%" with 42 gives "42%". A lone "%" at the end, or a form such as "%5d", falls through
    // and is copied unchanged.
    QString out;
    out.reserve(format.size() + 8);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format[i + 1];
            if (next == QLatin1Char('d') || next == QLatin1Char('i')) {
                out += QString::number(n);
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

CProgressCtrlX::CProgressCtrlX(QWidget* parent, int id) : QFrame(parent) {
    if (id != 0) SetDlgCtrlID(this, id);
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole
    // contents, margins included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPalette pal = QApplication::palette();
    // Caption colours of the classic desktop theme.
    m_colors = {QColor(153, 180, 209), QColor(185, 209, 234)};
    m_clrBk = pal.color(QPalette::Active, QPalette::Button);
    m_clrTextOnBar = pal.color(QPalette::Active, QPalette::HighlightedText);
    m_clrTextOnBk = pal.color(QPalette::Active, QPalette::ButtonText);
}

CProgressCtrlX::~CProgressCtrlX() = default;

// Only the pointer is kept: the font must outlive its use here. Null makes paintEvent use the
// widget's own font.
void CProgressCtrlX::SetFont(const QFont* font) { m_pFont = font; }

// `colors` must hold at least `count` entries, which are copied. A count of 0 leaves the list
// empty, and then no bar is drawn.
void CProgressCtrlX::SetGradientColors(int count, const QColor* colors) {
    m_colors.clear();
    for (int i = 0; i < count; ++i) m_colors.push_back(colors[i]);
}

void CProgressCtrlX::SetGradientColors(const QColor& from, const QColor& to) {
    m_colors = {from, to};
}

void CProgressCtrlX::SetBkColor(const QColor& color) { m_clrBk = color; }

void CProgressCtrlX::SetTextColor(const QColor& on_bar, const QColor& on_background) {
    m_clrTextOnBar = on_bar;
    m_clrTextOnBk = on_background;
}

void CProgressCtrlX::SetBarMargins(int left, int top, int right, int bottom) {
    m_nMarginLeft = left;
    m_nMarginTop = top;
    m_nMarginRight = right;
    m_nMarginBottom = bottom;
}

void CProgressCtrlX::ModifyBarStyle(unsigned remove, unsigned add) {
    // Removal comes before adding, so a bit present in both arguments ends up set.
    m_dwStyle = (m_dwStyle & ~remove) | add;
    repaint();
}

void CProgressCtrlX::SetStaticEdge(bool edge) {
    if (edge) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void CProgressCtrlX::SetTextFormat(const QString& format) { m_strTextFormat = format; }

void CProgressCtrlX::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    // Pulls the old position into the new limits. If the limits are reversed the result is
    // `lower`, and SegmentRect then returns an empty rectangle.
    m_nPos = std::max(m_nLower, std::min(m_nPos, m_nUpper));
}

int CProgressCtrlX::SetPos(int pos) {
    const int old = m_nPos;
    if (m_dwStyle & PBS_SNAKE) {
        // The tail follows the unclamped pos, so the snake shrinks into the end. With range 0 to
        // 100 and tail size 40, pos 120 gives tail 80 and a stored position of 100; at pos 140 the
        // tail reaches 100 and nothing is left to draw.
        m_nTail = std::max(pos - m_nTailSize, m_nLower);
        if (pos > m_nUpper + m_nTailSize) m_dwStyle ^= PBS_REVERSE;
    }
    m_nPos = std::max(m_nLower, std::min(pos, m_nUpper));
    return old;
}

int CProgressCtrlX::OffsetPos(int delta) {
    int pos = m_nPos;
    // At the end the snake first grows back to its full length before moving on.
    if ((m_dwStyle & PBS_SNAKE) && pos == m_nUpper && pos - m_nTail < m_nTailSize) {
        // The stored position is clamped, so the head's real place is rebuilt from the tail: tail
        // 80 and size 40 give 120, and a delta of 10 moves on to 130.
        pos = m_nTail + m_nTailSize;
    }
    return SetPos(pos + delta);
}

int CProgressCtrlX::SetStep(int step) {
    const int old = m_nStep;
    m_nStep = step;
    return old;
}

QRect CProgressCtrlX::BarArea() const {
    return contentsRect().adjusted(m_nMarginLeft, m_nMarginTop, -m_nMarginRight,
                                   -m_nMarginBottom);
}

int CProgressCtrlX::ToPixels(int value, int length) const {
    // Equal limits would divide by zero. Otherwise 2500 in a range of 0 to 10000 over 200 pixels
    // gives 50.
    if (m_nUpper == m_nLower) return 0;
    return static_cast<int>(static_cast<float>(value - m_nLower) /
                            static_cast<float>(m_nUpper - m_nLower) * static_cast<float>(length));
}

QRect CProgressCtrlX::SegmentRect() const {
    if (m_nPos < m_nLower || m_nPos > m_nUpper) return QRect();
    const QRect area = BarArea();
    const bool vertical = m_dwStyle & PBS_VERTICAL;
    const bool reverse = m_dwStyle & PBS_REVERSE;
    const int length = vertical ? area.height() : area.width();
    const int end = ToPixels(m_nPos, length);
    const int start = (m_dwStyle & PBS_SNAKE) ? ToPixels(m_nTail, length) : 0;
    if (end <= start) return QRect();
    if (!vertical) {
        // QRect::right() is the last pixel inside, hence the + 1. An area from 10 to 109 with end
        // 30 and start 0 begins at 110 - 30 = 80 and fills 80 to 109.
        return reverse ? QRect(area.right() + 1 - end, area.top(), end - start, area.height())
                       : QRect(area.left() + start, area.top(), end - start, area.height());
    }
    // Vertical bars grow upwards, reversed ones downwards.
    return reverse ? QRect(area.left(), area.top() + start, area.width(), end - start)
                   : QRect(area.left(), area.bottom() + 1 - end, area.width(), end - start);
}

QString CProgressCtrlX::BarText() const {
    // PBS_SHOW_TEXTONLY serves as the mask for the text bits; a masked value equal to neither case
    // below gives no text.
    const unsigned text = m_dwStyle & PBS_SHOW_TEXTONLY;
    if (text == PBS_SHOW_PERCENT) {
        const int percent =
            m_nUpper == m_nLower ? 0 : (m_nPos - m_nLower) * 100 / (m_nUpper - m_nLower);
        return format_number(m_strTextFormat.isEmpty() ? QStringLiteral("%d%%") : m_strTextFormat,
                             percent);
    }
    if (text == PBS_SHOW_POSITION) {
        return format_number(m_strTextFormat.isEmpty() ? QStringLiteral("%d") : m_strTextFormat,
                             m_nPos);
    }
    return QString();
}

void CProgressCtrlX::paintEvent(QPaintEvent*) {
    // Declared before the CMemDC, so it is destroyed after it and is still active when the buffer
    // is copied back.
    QPainter target(this);
    drawFrame(&target);
    const QRect client = contentsRect();
    if (client.isEmpty()) return;
    CMemDC dc(target, client);
    QPainter& p = dc.painter();
    p.fillRect(client, m_clrBk);

    const QRect area = BarArea();
    const QRect segment = SegmentRect();
    if (!segment.isEmpty() && !m_colors.isEmpty()) {
        // A single colour must not reach the gradient, where n - 1 would be zero.
        if (m_colors.size() == 1 || depth() < 8) {
            p.fillRect(segment, m_colors.front());
        } else {
            const bool vertical = m_dwStyle & PBS_VERTICAL;
            const bool reverse = m_dwStyle & PBS_REVERSE;
            // With PBS_RUBBER_BAR the whole gradient is squeezed into the filled part; otherwise
            // it spans the full area and a growing bar uncovers more of it.
            const QRectF span = (m_dwStyle & PBS_RUBBER_BAR) ? QRectF(segment) : QRectF(area);
            // From the bar's start to its end, whichever way the bar runs.
            QPointF from, to;
            if (!vertical) {
                from = reverse ? QPointF(span.right(), 0) : QPointF(span.left(), 0);
                to = reverse ? QPointF(span.left(), 0) : QPointF(span.right(), 0);
            } else {
                from = reverse ? QPointF(0, span.top()) : QPointF(0, span.bottom());
                to = reverse ? QPointF(0, span.bottom()) : QPointF(0, span.top());
            }
            QLinearGradient gradient(from, to);
            const qsizetype n = m_colors.size();
            for (qsizetype i = 0; i < n; ++i) {
                // Spreads the colours evenly: three of them land at 0, 0.5 and 1.
                gradient.setColorAt(static_cast<qreal>(i) / static_cast<qreal>(n - 1), m_colors[i]);
            }
            p.fillRect(segment, gradient);
        }
    }

    const QString text = BarText();
    if (!text.isEmpty()) {
        int align = Qt::AlignHCenter | Qt::AlignVCenter;
        // Each flag replaces the alignment on its axis, so right wins over left and bottom over
        // top when both are set.
        if (m_dwStyle & PBS_LEFT) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        if (m_dwStyle & PBS_RIGHT) align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
        if (m_dwStyle & PBS_TOP) align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        if (m_dwStyle & PBS_BOTTOM) align = (align & ~Qt::AlignVertical_Mask) | Qt::AlignBottom;
        CSelFont font(p, m_pFont ? *m_pFont : this->font());
        CSelBkMode mode(p, Qt::TransparentMode);
        {
            CSelTextColor color(p, m_clrTextOnBk);
            p.setClipRect(area);
            p.drawText(area, align, text);
        }
        // The second pass lays the text out in the same area but clips it to the segment, so a
        // letter crossing the bar's edge changes colour exactly there.
        if (m_clrTextOnBar != m_clrTextOnBk && !segment.isEmpty()) {
            CSelTextColor color(p, m_clrTextOnBar);
            p.setClipRect(segment);
            p.drawText(area, align, text);
        }
    }
}

}  // namespace kov
