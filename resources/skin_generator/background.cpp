// The 1024 x 768 main window background: title bar, the display plate (video and G-sensor chart
// with the status row), the control deck, the file list column with the preview and map area,
// and the position footer.
#include "resources/skin_generator/paint_util.h"
#include "resources/skin_generator/skin_paint.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace kov::skin {

using colors::Grey;

QFont SkinFont(int pixel_size, int weight, bool condensed) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixel_size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (condensed) font.setStretch(QFont::SemiCondensed);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

// Column edges shared by the panels.
constexpr int kLeftX0 = 17, kLeftX1 = 671;     // display plate and control deck
constexpr int kRightX0 = 674, kRightX1 = 1007;  // file list column
constexpr int kPlateY0 = 52;
constexpr int kDisplayY1 = 682;                 // last row of the display plate
constexpr int kDeckY0 = 683, kDeckY1 = 761;
constexpr int kColumnY1 = 748;
constexpr int kFooterY0 = 749;

void DrawText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font,
              const QColor& color) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, flags, text);
}

// Border of a plate: dark outline, a highlight along the top inside edge.
void PlateFrame(QPainter& p, const QRect& r, int highlight) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    HLine(p, r.left(), r.right(), r.top(), Grey(9));
    HLine(p, r.left(), r.right(), r.bottom(), Grey(9));
    VLine(p, r.left(), r.top(), r.bottom(), Grey(9));
    VLine(p, r.right(), r.top(), r.bottom(), Grey(9));
    HLine(p, r.left() + 1, r.right() - 1, r.top() + 1, Grey(highlight));
    p.restore();
}

// A recessed frame two pixels around `inner`: shadow on top and left, light at bottom and right.
void InsetFrame(QPainter& p, const QRect& inner, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect o = inner.adjusted(-2, -2, 2, 2);
    HLine(p, o.left(), o.right(), o.top(), Grey(6));
    VLine(p, o.left(), o.top(), o.bottom(), Grey(6));
    HLine(p, o.left(), o.right(), o.bottom(), Grey(66));
    VLine(p, o.right(), o.top(), o.bottom(), Grey(58));
    const QRect m = inner.adjusted(-1, -1, 1, 1);
    HLine(p, m.left(), m.right(), m.top(), Grey(2));
    VLine(p, m.left(), m.top(), m.bottom(), Grey(2));
    HLine(p, m.left(), m.right(), m.bottom(), Grey(14));
    VLine(p, m.right(), m.top(), m.bottom(), Grey(14));
    p.fillRect(inner, fill);
    p.restore();
}

// The lens mark of the title: a camera lens with an amber ring.
void DrawLogo(QPainter& p, const QPointF& c, double r) {
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient bezel(c.x(), c.y() - r, c.x(), c.y() + r);
    bezel.setColorAt(0, Grey(120));
    bezel.setColorAt(1, Grey(34));
    p.setBrush(bezel);
    p.drawEllipse(c, r, r);
    p.setBrush(Grey(12));
    p.drawEllipse(c, r - 2.0, r - 2.0);
    p.setPen(QPen(colors::kAccent, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r - 4.2, r - 4.2);
    p.setPen(Qt::NoPen);
    QRadialGradient glass(c + QPointF(-r * 0.2, -r * 0.25), r * 0.75);
    glass.setColorAt(0, QColor(70, 88, 110));
    glass.setColorAt(0.55, QColor(18, 24, 34));
    glass.setColorAt(1, QColor(6, 8, 12));
    p.setBrush(glass);
    p.drawEllipse(c, r - 5.6, r - 5.6);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(c + QPointF(-r * 0.28, -r * 0.3), r * 0.16, r * 0.11);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(c + QPointF(r * 0.25, r * 0.28), r * 0.08, r * 0.06);
    p.restore();
}

void PaintTitleBar(QPainter& p) {
    const QRect bar(0, 0, 1024, 48);
    FillVertical(p, bar, QColor(54, 57, 62), QColor(30, 32, 36));
    HLine(p, 0, 1023, 0, Grey(78));
    HLine(p, 0, 1023, 46, Grey(14));
    HLine(p, 0, 1023, 47, Grey(8));
    // An amber rule under the title that fades out to the right.
    QLinearGradient rule(0, 0, 520, 0);
    rule.setColorAt(0, QColor(255, 174, 42, 230));
    rule.setColorAt(0.45, QColor(255, 174, 42, 90));
    rule.setColorAt(1, QColor(255, 174, 42, 0));
    p.fillRect(QRect(0, 45, 520, 1), rule);

    DrawLogo(p, QPointF(38.5, 23.5), 15);

    const QFont kov = SkinFont(22, QFont::Bold);
    const QFont manager = SkinFont(22, QFont::Light);
    const QString kovText = QStringLiteral("KOV");
    const QString managerText = QStringLiteral("Manager");
    const int baseline = 31;
    p.setFont(kov);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QPointF(62, baseline + 1), kovText);
    p.setPen(Grey(238));
    p.drawText(QPointF(62, baseline), kovText);
    const int x = 62 + QFontMetrics(kov).horizontalAdvance(kovText) + 6;
    p.setFont(manager);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QPointF(x, baseline + 1), managerText);
    p.setPen(colors::kAccent);
    p.drawText(QPointF(x, baseline), managerText);
    const int after = x + QFontMetrics(manager).horizontalAdvance(managerText) + 16;
    VLine(p, after, 15, 33, Grey(22));
    VLine(p, after + 1, 15, 33, Grey(70));
    QFont tag = SkinFont(10, QFont::DemiBold);
    tag.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(tag);
    p.setPen(Grey(128));
    p.drawText(QPointF(after + 14, 28), QStringLiteral("CAR VIDEO RECORDER"));
}

void PaintBody(QPainter& p) {
    FillVertical(p, QRect(0, 48, 1024, 720), QColor(36, 38, 42), QColor(19, 20, 23));
    // Fine horizontal brushing, barely visible, to keep the large areas from looking flat.
    for (int y = 50; y < 768; y += 2) HLine(p, 0, 1023, y, QColor(255, 255, 255, 4));
}

// Video window, G-sensor chart and the status row share one dark plate.
void PaintDisplayPlate(QPainter& p) {
    const QRect plate = Span(kLeftX0, kPlateY0, kLeftX1, kDisplayY1);
    p.fillRect(plate, Grey(kStatusGrey));
    // The part around the video is a touch darker than the chart area, like a monitor bezel.
    FillVertical(p, Span(kLeftX0 + 1, kPlateY0 + 1, kLeftX1 - 1, 541), Grey(31), Grey(22));
    PlateFrame(p, plate, 48);

    // Video screen with a thin black bezel.
    p.fillRect(kVideoRect.adjusted(-1, -1, 1, 1), Grey(3));
    p.fillRect(kVideoRect, Qt::black);

    // Seam between the bezel and the chart area.
    HLine(p, kLeftX0 + 1, kLeftX1 - 1, 542, Grey(14));
    HLine(p, kLeftX0 + 1, kLeftX1 - 1, 543, Grey(34));

    // Chart: the control paints its own grid; the skin frames it and carries the axis.
    const QRect chart = kChartRect;
    p.save();
    p.setPen(Qt::NoPen);
    const QRect frame = chart.adjusted(-1, -1, 1, 1);
    HLine(p, frame.left(), frame.right(), frame.top(), Grey(44));
    HLine(p, frame.left(), frame.right(), frame.bottom(), Grey(44));
    VLine(p, frame.left(), frame.top(), frame.bottom(), Grey(44));
    VLine(p, frame.right(), frame.top(), frame.bottom(), Grey(44));
    p.fillRect(chart, Grey(kStatusGrey));
    const QFont axis = SkinFont(9, QFont::Bold, true);
    const char* labels[] = {"+2G", "+1G", "0G", "-1G", "-2G"};
    for (int i = 0; i < 5; ++i) {
        const int y = chart.top() + i * chart.height() / 4;  // rows of +2000 ... -2000 milli-g
        const QColor c = i == 2 ? Grey(200) : Grey(150);
        DrawText(p, QRectF(18, y - 6, 25, 12), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromLatin1(labels[i]), axis, c);
        HLine(p, 44, 47, y, i == 2 ? Grey(170) : Grey(96));
    }
    p.restore();

    // Status row under the chart: the labels paint their own grey; the skin adds the unit of
    // the axis at the left and quiet separators between the groups.
    HLine(p, kLeftX0 + 1, kLeftX1 - 1, 665, Grey(19));
    HLine(p, kLeftX0 + 1, kLeftX1 - 1, 666, Grey(31));
    DrawText(p, QRectF(19, 668, 58, 14), Qt::AlignCenter, QStringLiteral("1/1000G"),
             SkinFont(9, QFont::Bold, true), Grey(150));
    for (int x : {77, 164, 264, 359, 562}) {
        VLine(p, x, 669, 680, Grey(15));
        VLine(p, x + 1, 669, 680, Grey(40));
    }
}

// Speedometer mark in front of the speed slider.
void DrawSpeedIcon(QPainter& p, const QPointF& c) {
    p.save();
    p.setPen(QPen(Grey(150), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(c.x() - 7, c.y() - 6, 14, 14);
    p.drawArc(arc, -30 * 16, 240 * 16);
    p.setPen(QPen(colors::kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, 1), c + QPointF(4.0, -3.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Grey(190));
    p.drawEllipse(c + QPointF(0, 1), 1.6, 1.6);
    p.restore();
}

void DrawVolumeIcon(QPainter& p, const QPointF& c) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Grey(160));
    QPainterPath speaker;
    speaker.moveTo(c + QPointF(-7, -2.5));
    speaker.lineTo(c + QPointF(-4, -2.5));
    speaker.lineTo(c + QPointF(0, -6));
    speaker.lineTo(c + QPointF(0, 6));
    speaker.lineTo(c + QPointF(-4, 2.5));
    speaker.lineTo(c + QPointF(-7, 2.5));
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colors::kAccent, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(c.x() - 3, c.y() - 4, 8, 8), -45 * 16, 90 * 16);
    p.setPen(QPen(Grey(150), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(c.x() - 4.5, c.y() - 7, 14, 14), -45 * 16, 90 * 16);
    p.restore();
}

void PaintControlDeck(QPainter& p) {
    const QRect deck = Span(kLeftX0, kDeckY0, kLeftX1, kDeckY1);
    // Flat grey where the position slider, the moving elapsed time and the small sliders sit.
    p.fillRect(deck, Grey(kDeckGrey));
    p.save();
    p.setPen(Qt::NoPen);
    HLine(p, deck.left(), deck.right(), deck.top(), Grey(64));
    HLine(p, deck.left(), deck.right(), deck.bottom(), Grey(9));
    VLine(p, deck.left(), deck.top(), deck.bottom(), Grey(12));
    VLine(p, deck.right(), deck.top(), deck.bottom(), Grey(12));
    p.restore();

    DrawSpeedIcon(p, QPointF(35.5, 721.5));
    DrawVolumeIcon(p, QPointF(37, 742));

    // The speed marks under the speed slider are the window's own (the chosen one highlighted):
    // the skin leaves their row plain.

    // Transport keys sit in a recessed rail, below the band the elapsed time moves along.
    const QRectF rail(220.5, 709.5, 233, 40);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    p.drawPath(Rounded(rail.translated(0, 1), 20));
    p.setBrush(Vertical(rail, Grey(18), Grey(34)));
    p.drawPath(Rounded(rail, 20));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Grey(10), 1));
    p.drawPath(Rounded(rail, 20));
    p.restore();

    VLine(p, 464, 714, 744, Grey(26));
    VLine(p, 465, 714, 744, Grey(58));
}

void PaintFileColumn(QPainter& p) {
    const QRect column = Span(kRightX0, kPlateY0, kRightX1, kColumnY1);
    FillVertical(p, column, Grey(36), Grey(27));
    PlateFrame(p, column, 56);

    // Title row with the list's name, the folder and add buttons.
    FillVertical(p, Span(kRightX0 + 1, kPlateY0 + 2, kRightX1 - 1, 74), Grey(58), Grey(42));
    QLinearGradient rule(kRightX0, 0, kRightX1, 0);
    rule.setColorAt(0, QColor(255, 174, 42, 220));
    rule.setColorAt(0.6, QColor(255, 174, 42, 60));
    rule.setColorAt(1, QColor(255, 174, 42, 20));
    p.fillRect(Span(kRightX0 + 1, 75, kRightX1 - 1, 75), rule);
    // Column titles.
    FillVertical(p, Span(kRightX0 + 1, 76, kRightX1 - 1, 96), Grey(40), Grey(33));
    HLine(p, kRightX0 + 1, kRightX1 - 1, 97, Grey(14));
    for (int x : {784, 883}) {
        VLine(p, x, 80, 92, Grey(20));
        VLine(p, x + 1, 80, 92, Grey(60));
    }
    // Captions of the folder and add buttons, and a separator before the add button.
    // (The captions themselves are the window's, in the user's language.)
    VLine(p, 963, 57, 72, Grey(28));
    VLine(p, 964, 57, 72, Grey(74));

    // Record list.
    p.fillRect(Span(kRightX0 + 1, 98, kRightX1 - 1, 98), Grey(9));
    p.fillRect(kListRect, Grey(kListGrey));
    VLine(p, kListRect.right() + 1, 98, kListRect.bottom() + 1, Grey(12));
    HLine(p, kRightX0 + 1, kRightX1 - 1, kListRect.bottom() + 1, Grey(12));
    HLine(p, kRightX0 + 1, kRightX1 - 1, kListRect.bottom() + 2, Grey(50));

    // Preview window and, below it, the place the map takes over.
    const QRect map = kMapRect;
    InsetFrame(p, map, Grey(13));
    p.fillRect(kPreviewRect, Qt::black);
    HLine(p, map.left(), map.right(), kPreviewRect.bottom() + 1, Grey(4));
    HLine(p, map.left(), map.right(), kPreviewRect.bottom() + 2, Grey(30));

    // A quiet street grid with a route and a position pin, for the empty map area.
    const QRect area = Span(map.left(), kPreviewRect.bottom() + 3, map.right(), map.bottom());
    p.save();
    p.setClipRect(area);
    FillVertical(p, area, QColor(20, 22, 26), QColor(13, 14, 17));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int x = area.left() + 18; x < area.right(); x += 38) p.drawLine(x, area.top(), x + 30, area.bottom());
    for (int y = area.top() + 20; y < area.bottom(); y += 34) p.drawLine(area.left(), y, area.right(), y - 12);
    p.setPen(QPen(QColor(255, 255, 255, 22), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(area.left(), area.top() + 150), QPointF(area.right(), area.top() + 96));
    QPainterPath route;
    route.moveTo(area.left() + 30, area.bottom() - 20);
    route.cubicTo(area.left() + 90, area.bottom() - 70, area.left() + 120, area.top() + 150,
                  area.center().x(), area.top() + 104);
    p.setPen(QPen(QColor(255, 174, 42, 110), 2.2, Qt::DashLine, Qt::RoundCap));
    p.drawPath(route);
    const QPointF pin(area.center().x(), area.top() + 100);
    QPainterPath drop;
    drop.moveTo(pin);
    drop.cubicTo(pin + QPointF(-4, -9), pin + QPointF(-12, -14), pin + QPointF(-12, -24));
    drop.arcTo(QRectF(pin.x() - 12, pin.y() - 36, 24, 24), 180, -180);
    drop.cubicTo(pin + QPointF(12, -14), pin + QPointF(4, -9), pin);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(drop.translated(1.5, 2));
    p.setPen(Qt::NoPen);
    QLinearGradient pinFill(pin.x(), pin.y() - 36, pin.x(), pin.y());
    pinFill.setColorAt(0, colors::kAccentLight);
    pinFill.setColorAt(1, colors::kAccentDark);
    p.setBrush(pinFill);
    p.drawPath(drop);
    p.setBrush(Grey(20));
    p.drawEllipse(QPointF(pin.x(), pin.y() - 24), 4.5, 4.5);
    // Its caption is the window's, in the user's language.
    p.restore();
}

void PaintFooter(QPainter& p) {
    const QRect footer = Span(kRightX0, kFooterY0, 1023, 767);
    p.fillRect(footer, Grey(kDeckGrey));
    HLine(p, footer.left(), footer.right(), footer.top(), Grey(62));
    VLine(p, footer.left(), footer.top(), footer.bottom(), Grey(12));
}

void PaintWindowEdge(QPainter& p) {
    p.save();
    p.setPen(Qt::NoPen);
    // The footer runs to the bottom edge: the position labels fill it down to the last row.
    HLine(p, 0, kRightX0 - 1, 767, Grey(6));
    VLine(p, 0, 0, 767, Grey(6));
    VLine(p, 1023, 0, 767, Grey(6));
    HLine(p, 0, 1023, 0, Grey(6));
    p.restore();
}

}  // namespace

QImage PaintBackground() {
    QImage image(kWindowSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PaintBody(p);
    PaintTitleBar(p);
    PaintDisplayPlate(p);
    PaintControlDeck(p);
    PaintFileColumn(p);
    PaintFooter(p);
    PaintWindowEdge(p);
    return image;
}

}  // namespace kov::skin
