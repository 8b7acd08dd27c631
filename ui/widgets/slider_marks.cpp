/*
 * Paints a clip's in and out marks on a child widget covering the slider. SetMarks stores the
 * positions and asks for a repaint, paintEvent has the slider turn them into pixels each time, and
 * the event filter keeps the child at the slider's size.
 */
#include "ui/widgets/slider_marks.h"

#include <QEvent>
#include <QPainter>

#include "ui/controls/bitmap_slider.h"

namespace kov {

CSliderMarks::CSliderMarks(CBitmapSlider* slider) : QWidget(slider), m_slider(slider) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(slider->rect());
    slider->installEventFilter(this);
    hide();
}

void CSliderMarks::SetMarks(int in, int out) {
    m_in = in;
    m_out = out;
    // One mark is enough to show the widget; it hides when both are negative.
    setVisible(in >= 0 || out >= 0);
    raise();
    update();
}

bool CSliderMarks::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_slider && e->type() == QEvent::Resize) setGeometry(m_slider->rect());
    return QWidget::eventFilter(watched, e);
}

void CSliderMarks::paintEvent(QPaintEvent*) {
    QPainter p(this);
    auto mark = [&](int value, const QColor& colour, bool in) {
        if (value < 0) return;
        const int x = m_slider->Pos2Pixel(value);
        // With x at 100 the tick covers 99 and 100, an in flag 101 to 103 and an out flag 96 to
        // 98.
        p.fillRect(x - 1, 0, 2, height(), colour);
        // A small flag pointing into the clip.
        p.fillRect(in ? x + 1 : x - 4, 0, 3, 3, colour);
    };
    mark(m_in, QColor(0, 200, 80), true);
    mark(m_out, QColor(230, 40, 40), false);
    // No band is drawn for a missing mark or an out at or before the in.
    if (m_in >= 0 && m_out > m_in) {
        const int a = m_slider->Pos2Pixel(m_in), b = m_slider->Pos2Pixel(m_out);
        p.fillRect(a, height() - 2, b - a, 2, QColor(0, 200, 80, 160));
    }
}

}  // namespace kov
