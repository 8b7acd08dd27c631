// Slider pictures: a groove cut into the deck (grey, or amber for the part already passed) and
// an opaque knob as high as the groove's picture.
#include "resources/skin_generator/paint_util.h"
#include "resources/skin_generator/skin_paint.h"

namespace kov::skin {

using colors::Grey;

QImage PaintChannel(const QImage& background, const SliderSkin& s, bool active) {
    QImage image = background.copy(s.rect).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int w = s.rect.width();
    // Rows 3..6 hold the groove: a dark top edge, the fill and a light lip below.
    const QRectF groove(1.5, 2.5, w - 3, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    p.drawPath(Rounded(groove.translated(0, 1), 2.5));
    p.setBrush(Grey(8));
    p.drawPath(Rounded(groove, 2.5));
    const QRectF fill = groove.adjusted(1, 1, -1, -1);
    if (active) {
        p.setBrush(Vertical(fill, colors::kAccentLight, colors::kAccentDark));
    } else {
        p.setBrush(Vertical(fill, Grey(14), Grey(30)));
    }
    p.drawPath(Rounded(fill, 1.5));
    return image;
}

QImage PaintThumb(const QImage& background, const SliderSkin& s, bool active) {
    // The knob's corners show the deck: take them from the deck at the slider's left end.
    QImage image = background.copy(QRect(s.rect.topLeft(), kThumbSize)).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF knob(0.5, 0.5, kThumbSize.width() - 1, kThumbSize.height() - 1);
    p.setPen(QPen(Grey(10), 1));
    if (active) {
        p.setBrush(Vertical(knob, colors::kAccentLight, colors::kAccentDark));
    } else {
        p.setBrush(Vertical(knob, Grey(226), Grey(132)));
    }
    p.drawPath(Rounded(knob, 3.2));
    p.setPen(QPen(QColor(255, 255, 255, active ? 110 : 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(3, 1.5), QPointF(kThumbSize.width() - 3, 1.5));
    // Grip: two short grooves, amber on the grey knob and dark on the amber one.
    const QColor grip = active ? QColor(90, 50, 0) : colors::kAccentDark;
    p.setRenderHint(QPainter::Antialiasing, false);
    const int cx = kThumbSize.width() / 2;
    p.fillRect(QRect(cx - 2, 3, 1, 4), grip);
    p.fillRect(QRect(cx + 2, 3, 1, 4), grip);
    p.fillRect(QRect(cx, 3, 1, 4), active ? grip : Grey(80));
    return image;
}

}  // namespace kov::skin
