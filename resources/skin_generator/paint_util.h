// Small drawing helpers shared by the skin painters.
#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace kov::skin {

inline QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

inline QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

inline void FillVertical(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    p.fillRect(r, Vertical(r, top, bottom));
}

inline QPainterPath Rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// One-pixel horizontal or vertical line covering whole pixels (no anti-aliasing smear).
inline void HLine(QPainter& p, int x0, int x1, int y, const QColor& c) {
    p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c);
}
inline void VLine(QPainter& p, int x, int y0, int y1, const QColor& c) {
    p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c);
}

// A rectangle of whole pixels from its inclusive corners.
inline QRect Span(int x0, int y0, int x1, int y1) { return QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

}  // namespace kov::skin
