#include "ui/widgets/mirn_chart.h"

#include <QMetaObject>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QToolTip>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kov {

namespace {

constexpr uint32_t kBackground = 0x00191919;

// Pixel coordinates far outside the window only need to stay outside it.
int to_pixel(double v) {
    if (!std::isfinite(v)) return v < 0 ? -32768 : 32767;
    return static_cast<int>(std::clamp(v, -32768.0, 32767.0));
}

// A one-pixel line from (x0, y0) up to but not including (x1, y1), as the platform's pen of
// width 0 draws it; pixels outside the image are skipped.
void draw_line(QImage* img, int x0, int y0, int x1, int y1, uint32_t pixel) {
    const int w = img->width(), h = img->height();
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            reinterpret_cast<uint32_t*>(img->scanLine(y))[x] = pixel;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

CMirnChart::CMirnChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(kChartId));
    setFocusPolicy(Qt::TabFocus);
    m_size = size();
}

CMirnChart::~CMirnChart() = default;

uint32_t CMirnChart::PixelFromColour(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void CMirnChart::ResetBackground() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The window's size as the user-interface thread knows it (a hidden window may not have
    // had its resize event yet); other threads use the size of the last resize.
    if (QThread::currentThread() == thread()) m_size = size();
    m_event_marks.clear();
    if (m_size.isEmpty()) {
        m_back = QImage();
        return;
    }
    m_back = QImage(m_size, QImage::Format_RGB32);
    m_back.fill(PixelFromColour(kBackground));
}

void CMirnChart::DrawSeries(int count, const double* values, uint32_t colour, double x_start,
                            double x_end, double y_minimum, double y_maximum, double marker) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_back.isNull()) {
            const int height = m_back.height();
            const uint32_t pixel = PixelFromColour(colour);
            const double step = (x_end - x_start) / count;
            const double span = y_maximum - y_minimum;
            int px = 0, py = 0;
            for (int i = 0; i < count && values; ++i) {
                const int x = to_pixel(std::round(i * step + x_start));
                const int y = to_pixel(std::trunc(std::trunc(y_maximum - values[i]) / span * height));
                if (i > 0) draw_line(&m_back, px, py, x, y, pixel);
                px = x;
                py = y;
            }
            if (marker > 0) {
                const int mx = to_pixel(std::trunc(marker));
                draw_line(&m_back, mx, 0, mx, height, pixel);
            }
        }
    }
    showBackBuffer();
}

void CMirnChart::SetRange(double minimum, double maximum) {
    m_range_minimum = minimum;
    m_range_maximum = maximum;
}

QImage CMirnChart::BackBuffer() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_back.copy();
}

void CMirnChart::showBackBuffer() {
    if (QThread::currentThread() == thread()) {
        repaint();
    } else {
        // From the loader's thread: the window paints on its own thread, when it gets there.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }
}

void CMirnChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_back.isNull()) p.drawImage(0, 0, m_back);
        // Event marks: short orange ticks at both edges, clear of the graphs' middle.
        const int tick = std::max(1, height() / 8);
        for (double f : m_event_marks) {
            const int x = to_pixel(std::trunc(f * width()));
            p.fillRect(x, 0, 2, tick, QColor(255, 140, 0));
            p.fillRect(x, height() - tick, 2, tick, QColor(255, 140, 0));
        }
    }
    const double range = m_range_maximum - m_range_minimum;
    const double x = std::trunc(width() / range * m_cursor_position);
    if (!std::isfinite(x)) return;  // no cursor scale yet
    QImage line(1, std::max(height(), 1), QImage::Format_RGB32);
    line.fill(PixelFromColour(m_cursor_colour));
    p.drawImage(to_pixel(x), 0, line);
}

void CMirnChart::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || width() <= 0) return;
    emit clickedAt(std::clamp(event->position().x() / width(), 0.0, 1.0));
}

void CMirnChart::SetEventMarks(std::vector<double> fractions, std::vector<QString> tips) {
    tips.resize(fractions.size());
    m_event_tips = std::move(tips);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_event_marks = std::move(fractions);
    }
    update();
}

QString CMirnChart::EventMarkTipAt(int x) const {
    std::vector<double> marks = EventMarks();
    QStringList lines;
    for (size_t i = 0; i < marks.size() && i < m_event_tips.size(); ++i) {
        const int at = to_pixel(std::trunc(marks[i] * width()));
        // The mark is 2 pixels wide; a little slack on each side to find it with the mouse.
        if (x >= at - 3 && x <= at + 4 && !m_event_tips[i].isEmpty()) lines << m_event_tips[i];
    }
    return lines.join(u'\n');
}

bool CMirnChart::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = EventMarkTipAt(help->pos().x());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(e);
}

std::vector<double> CMirnChart::EventMarks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_event_marks;
}

void CMirnChart::resizeEvent(QResizeEvent* event) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_size = size();
    }
    QWidget::resizeEvent(event);
}

}  // namespace kov
