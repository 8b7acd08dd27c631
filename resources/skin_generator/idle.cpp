// The picture a video window shows while it has no video: a dark screen with the lens mark and
// "NO VIDEO".
#include "resources/skin_generator/paint_util.h"
#include "resources/skin_generator/skin_paint.h"

#include <QRadialGradient>

namespace kov::skin {

using colors::Grey;

// The lens and text positions are fixed numbers for a 320x240 picture; only the background follows
// kIdleSize.
QImage PaintIdlePicture() {
    QImage image(kIdleSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF r(0, 0, kIdleSize.width(), kIdleSize.height());
    // Centred at (160, 106). The bottom corners are about 209 away, so the radius of 210 reaches
    // its darkest grey just there.
    QRadialGradient screen(r.center() - QPointF(0, 14), 210);
    screen.setColorAt(0, Grey(24));
    screen.setColorAt(1, Grey(3));
    // Covers every pixel with an opaque colour, which is needed because a new QImage starts
    // uninitialised.
    p.fillRect(r, screen);

    // Lens: bezel, amber ring, dark glass with a highlight.
    const QPointF c(160, 96);
    // The discs go from large to small, each leaving a rim of the one before: 38 over 34 leaves a
    // 4 pixel bezel. The 2.4 wide amber pen at radius 29 covers about 27.8 to 30.2, clear of the
    // glass at 25.
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(QRectF(c.x() - 38, c.y() - 38, 76, 76), Grey(86), Grey(20)));
    p.drawEllipse(c, 38, 38);
    p.setBrush(Grey(9));
    p.drawEllipse(c, 34, 34);
    p.setPen(QPen(QColor(255, 174, 42, 210), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 29, 29);
    p.setPen(Qt::NoPen);
    // The gradient's centre is shifted up and left to suggest light from there; beyond its radius
    // the last colour continues.
    QRadialGradient glass(c + QPointF(-8, -10), 30);
    glass.setColorAt(0, QColor(62, 78, 98));
    glass.setColorAt(0.6, QColor(14, 18, 26));
    glass.setColorAt(1, QColor(4, 5, 8));
    p.setBrush(glass);
    p.drawEllipse(c, 25, 25);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(c + QPointF(-10, -11), 5, 3.4);

    QFont title = SkinFont(20, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(title);
    p.setPen(Grey(200));
    // The text boxes span the full width, so the text centres on x = 160 under the lens.
    p.drawText(QRectF(0, 146, 320, 26), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("KOV"));
    QFont sub = SkinFont(11, QFont::DemiBold);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(sub);
    p.setPen(Grey(110));
    p.drawText(QRectF(0, 176, 320, 16), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("NO VIDEO"));
    p.fillRect(QRectF(136, 198, 48, 1), QColor(255, 174, 42, 120));
    return image;
}

}  // namespace kov::skin
