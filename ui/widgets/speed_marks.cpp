#include "ui/widgets/speed_marks.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

#include "ui/controls/bitmap_slider.h"

namespace kov {
namespace {

constexpr const char* kMarks[] = {"1/4", "1/2", "1x", "2x", "4x"};
constexpr int kTop = 726, kHeight = 11, kHalfWidth = 16;
const QColor kAccent(255, 174, 42);
const QColor kGrey(160, 160, 160);

QFont mark_font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    font.setStretch(QFont::SemiCondensed);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

CSpeedMarks::CSpeedMarks(CBitmapSlider* slider) : QWidget(slider->parentWidget()), m_slider(slider) {
    setObjectName(QStringLiteral("speedMarks"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    const QRect s = slider->geometry();
    setGeometry(s.left() - kHalfWidth, kTop, s.width() + 2 * kHalfWidth, kHeight);
    show();
}

int CSpeedMarks::MarkCentreX(int i) const { return m_slider->x() + m_slider->Pos2Pixel(i * 10); }

void CSpeedMarks::SetMark(int mark) {
    if (mark == m_mark) return;
    m_mark = mark;
    update();
}

void CSpeedMarks::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The mark nearest the click.
    const int x = int(e->position().x()) + this->x();
    int nearest = 0;
    for (int i = 1; i < 5; ++i)
        if (std::abs(MarkCentreX(i) - x) < std::abs(MarkCentreX(nearest) - x)) nearest = i;
    emit markClicked(nearest * 10);
}

void CSpeedMarks::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(mark_font());
    for (int i = 0; i < 5; ++i) {
        // MarkCentreX answers in the parent's coordinates, so the widget's own x is taken off.
        const int x = MarkCentreX(i) - this->x();
        p.setPen(i * 10 == m_mark ? kAccent : kGrey);
        p.drawText(QRectF(x - 15.5, 0, 32, kHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                   QString::fromLatin1(kMarks[i]));
    }
}

}  // namespace kov
