// Button pictures: the symbol of each role and the four looks of a button (normal, hover,
// disabled, pressed), painted over the button's own part of the background.
#include "resources/skin_generator/paint_util.h"
#include "resources/skin_generator/skin_paint.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace kov::skin {

using colors::Grey;

namespace {

// Joins the points in the order given and closes the outline, so the result can be filled, united
// or subtracted like the other shapes here.
QPainterPath Triangle(const QPointF& a, const QPointF& b, const QPointF& c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// Right-pointing triangle of height h (vertical extent) with its left side at x.
QPainterPath RightTriangle(double x, double cy, double w, double h) {
    return Triangle({x, cy - h / 2}, {x + w, cy}, {x, cy + h / 2});
}
// Mirror of RightTriangle: x is still the left edge of the shape, which here is the tip, and the
// flat side stands at x + w.
QPainterPath LeftTriangle(double x, double cy, double w, double h) {
    return Triangle({x + w, cy - h / 2}, {x, cy}, {x + w, cy + h / 2});
}

// Fills without an outline, so a shape covers exactly its path and neighbouring parts keep their
// gaps. The painter's pen and brush stay changed afterwards; DrawSymbol's save and restore contain
// that.
void Fill(QPainter& p, const QPainterPath& path, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

// Builds the gear as one closed outline, four points per tooth: up from the inner radius, across
// the tip at the outer radius, and back down. The hole is cut out of the path instead of being
// painted over, so whatever lies beneath shows through it.
void DrawGear(QPainter& p, const QPointF& c, double outer, const QColor& color) {
    const int teeth = 8;
    const double inner = outer * 0.74;
    QPainterPath gear;
    for (int i = 0; i < teeth; ++i) {
        const double a0 = (i * 2.0 * M_PI) / teeth;
        const double half = M_PI / teeth;
        // With 8 teeth, half is 22.5 degrees, so the first tooth has its points at about -21.4,
        // -9.5, 9.5 and 21.4 degrees. The next tooth starts at 45 - 21.4 = 23.6, which leaves a
        // short valley of about 2 degrees between them.
        const double pts[4] = {a0 - half * 0.95, a0 - half * 0.42, a0 + half * 0.42, a0 + half * 0.95};
        const double radii[4] = {inner, outer, outer, inner};
        for (int k = 0; k < 4; ++k) {
            const QPointF pt = c + QPointF(std::cos(pts[k]) * radii[k], std::sin(pts[k]) * radii[k]);
            if (i == 0 && k == 0) gear.moveTo(pt);
            else gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, outer * 0.32, outer * 0.32);
    Fill(p, gear.subtracted(hole), color);
}

}  // namespace

// Draws the symbol in one colour, with most measures as fractions of the box so that it scales
// with it. PaintButton calls this twice per enabled button, first with a translucent black for the
// shadow, so parts that should look open are cut out of the paths. The painter's state is restored
// at the end.
void DrawSymbol(QPainter& p, Symbol symbol, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = box.center();
    const double w = box.width(), h = box.height();
    switch (symbol) {
    case Symbol::Play: {
        const double s = std::min(w, h);
        // The triangle runs from -0.30s to +0.42s around the centre rather than evenly. Its visual
        // weight lies a third of the way in from the flat side, so an even placement would look
        // shifted to the left.
        Fill(p, RightTriangle(c.x() - s * 0.30, c.y(), s * 0.72, s * 0.80), color);
        break;
    }
    case Symbol::BackPlay: {
        const double s = std::min(w, h);
        // The same offset as Play, mirrored: -0.42s to +0.30s.
        Fill(p, LeftTriangle(c.x() - s * 0.42, c.y(), s * 0.72, s * 0.80), color);
        break;
    }
    case Symbol::Pause: {
        // Two bars of 0.30w with a gap of 0.18w make 0.78w, the same share of the width as the
        // bars take of the height.
        const double bh = h * 0.78, bw = w * 0.30;
        Fill(p, Rounded(QRectF(c.x() - bw - w * 0.09, c.y() - bh / 2, bw, bh), 0.8), color);
        Fill(p, Rounded(QRectF(c.x() + w * 0.09, c.y() - bh / 2, bw, bh), 0.8), color);
        break;
    }
    case Symbol::StepForward: {
        const double th = h * 0.72, tw = w * 0.56;
        // The 0.22w is the 0.04w gap plus the 0.18w bar, so triangle and bar are centred as one
        // group. In a box 20 wide the triangle is 11.2, the group 15.6, and x0 lies 7.8 left of
        // the centre.
        const double x0 = c.x() - (tw + w * 0.22) / 2;
        Fill(p, RightTriangle(x0, c.y(), tw, th), color);
        Fill(p, Rounded(QRectF(x0 + tw + w * 0.04, c.y() - th / 2, w * 0.18, th), 0.6), color);
        break;
    }
    case Symbol::StepBack: {
        const double th = h * 0.72, tw = w * 0.56;
        const double x0 = c.x() - (tw + w * 0.22) / 2;
        Fill(p, Rounded(QRectF(x0, c.y() - th / 2, w * 0.18, th), 0.6), color);
        Fill(p, LeftTriangle(x0 + w * 0.22, c.y(), tw, th), color);
        break;
    }
    case Symbol::First: {
        const double th = h * 0.62, tw = w * 0.38;
        // Bar, gap and two triangles add up to 0.94w. The triangles have no gap: the tip of the
        // second touches the flat side of the first.
        const double total = w * 0.14 + w * 0.04 + tw * 2;
        const double x0 = c.x() - total / 2;
        Fill(p, Rounded(QRectF(x0, c.y() - th / 2, w * 0.14, th), 0.5), color);
        Fill(p, LeftTriangle(x0 + w * 0.18, c.y(), tw, th), color);
        Fill(p, LeftTriangle(x0 + w * 0.18 + tw, c.y(), tw, th), color);
        break;
    }
    case Symbol::Capture: {
        // Camera: body, viewfinder hump, lens ring and a small flash dot.
        const QRectF body(c.x() - w * 0.46, c.y() - h * 0.26, w * 0.92, h * 0.62);
        // The hump reaches 0.06h into the body, so the union is one silhouette without a seam.
        const QPainterPath camera = Rounded(body, 2.2).united(
            Rounded(QRectF(c.x() - w * 0.20, body.top() - h * 0.16, w * 0.40, h * 0.22), 1.5));
        QPainterPath lens;
        const QPointF lc(c.x(), body.center().y());
        lens.addEllipse(lc, h * 0.21, h * 0.21);
        Fill(p, camera.subtracted(lens), color);
        // The disc is smaller than the hole cut above (0.12h against 0.21h), and the open space
        // between them forms the ring.
        Fill(p, [&] { QPainterPath q; q.addEllipse(lc, h * 0.12, h * 0.12); return q; }(), color);
        break;
    }
    case Symbol::Print: {
        // Printer: paper in, body with a slot, paper out.
        const QRectF body(c.x() - w * 0.48, c.y() - h * 0.16, w * 0.96, h * 0.44);
        const QRectF paperIn(c.x() - w * 0.30, c.y() - h * 0.46, w * 0.60, h * 0.28);
        const QRectF paperOut(c.x() - w * 0.30, c.y() + h * 0.12, w * 0.60, h * 0.36);
        QPainterPath in;
        in.addRect(paperIn);
        const QPainterPath frame = Rounded(body, 2.0).united(in);
        QPainterPath cut;
        // The cut is 1.2 pixels larger than the sheet at the left, top and right, which leaves a
        // thin gap between the printer and the paper coming out. Without it both would merge,
        // being the same colour.
        cut.addRect(paperOut.adjusted(-1.2, -1.2, 1.2, 0));
        Fill(p, frame.subtracted(cut), color);
        QPainterPath out;
        out.addRect(paperOut);
        QPainterPath lines;
        lines.addRect(QRectF(paperOut.left() + 2, paperOut.top() + paperOut.height() * 0.35, paperOut.width() - 4, 1.2));
        lines.addRect(QRectF(paperOut.left() + 2, paperOut.top() + paperOut.height() * 0.68, paperOut.width() - 6, 1.2));
        Fill(p, out.subtracted(lines), color);
        Fill(p, [&] { QPainterPath q; q.addEllipse(QPointF(body.right() - 3.2, body.top() + 3.2), 1.1, 1.1); return q; }(),
             QColor(0, 0, 0, 150));
        break;
    }
    case Symbol::Backup: {
        // A drive with an arrow going down into it.
        const QRectF drive(c.x() - w * 0.48, c.y() + h * 0.08, w * 0.96, h * 0.40);
        QPainterPath d = Rounded(drive, 2.0);
        QPainterPath slot;
        slot.addRect(QRectF(drive.left() + 2.5, drive.center().y() - 0.6, drive.width() * 0.45, 1.4));
        slot.addEllipse(QPointF(drive.right() - 3.5, drive.center().y()), 1.3, 1.3);
        Fill(p, d.subtracted(slot), color);
        // The shaft ends at -0.20h and the head starts at -0.22h, so they overlap and unite into
        // one arrow. The tip stops at +0.02h, just above the drive's top at +0.08h.
        const double aw = w * 0.22;
        QPainterPath shaft;
        shaft.addRect(QRectF(c.x() - aw * 0.32, c.y() - h * 0.50, aw * 0.64, h * 0.30));
        Fill(p, shaft.united(Triangle({c.x() - aw, c.y() - h * 0.22}, {c.x() + aw, c.y() - h * 0.22},
                                      {c.x(), c.y() + h * 0.02})), color);
        break;
    }
    case Symbol::Setup: {
        const double r = std::min(w, h) * 0.5;
        DrawGear(p, c, r, color);
        break;
    }
    case Symbol::Open: {
        // Folder with its tab; the front flap is a slightly lighter shade.
        const QRectF back(c.x() - w * 0.46, c.y() - h * 0.36, w * 0.92, h * 0.82);
        const QPainterPath folder =
            Rounded(back, 1.0).united(Rounded(QRectF(back.left(), back.top() - h * 0.14, w * 0.38, h * 0.3), 1.0));
        // The back goes first in a darker shade (brightness divided by 1.35), because the flap is
        // painted over most of it and needs the contrast to stand out.
        Fill(p, folder, color.darker(135));
        QPainterPath flap;
        flap.moveTo(back.left() + w * 0.12, back.top() + h * 0.22);
        flap.lineTo(back.right() + w * 0.02, back.top() + h * 0.22);
        flap.lineTo(back.right() - w * 0.06, back.bottom());
        flap.lineTo(back.left(), back.bottom());
        flap.closeSubpath();
        Fill(p, flap, color);
        break;
    }
    case Symbol::Add: {
        // The stroke is a fifth of the arm length but at least 1.8 pixels, so the plus stays
        // visible in small boxes; the minimum applies when s is below 9.
        const double s = std::min(w, h) * 0.78, t = std::max(1.8, s * 0.2);
        // Uniting the arms paints the crossing once. Drawn separately, a translucent shadow colour
        // would be darker in the middle.
        Fill(p, Rounded(QRectF(c.x() - s / 2, c.y() - t / 2, s, t), 0.6)
                    .united(Rounded(QRectF(c.x() - t / 2, c.y() - s / 2, t, s), 0.6)), color);
        break;
    }
    case Symbol::Minimize:
        Fill(p, Rounded(QRectF(c.x() - w * 0.36, c.y() + h * 0.18, w * 0.72, 2.0), 0.8), color);
        break;
    case Symbol::Exit: {
        // This symbol is stroked, not filled, so the line stays 1.9 pixels wide whatever the size
        // of the box.
        p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap));
        const double s = std::min(w, h) * 0.34;
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(s, -s), c + QPointF(-s, s));
        break;
    }
    }
    p.restore();
}

namespace {

// Size of the symbol inside a button of the given style.
QRectF SymbolBox(const ButtonSkin& b) {
    // Coordinates are relative to the button's own picture, not to the window.
    const QRectF r(0, 0, b.rect.width(), b.rect.height());
    switch (b.style) {
    case ButtonStyle::Round: return r.adjusted(10, 10, -10, -10);
    case ButtonStyle::Key:
        // Keys get a symbol of fixed size around the centre, so wide and narrow keys match. The
        // other styles use fixed margins instead, and there the symbol grows with the button.
        if (b.symbol == Symbol::Setup) return QRectF(r.center().x() - 11, r.center().y() - 11, 22, 22);
        return QRectF(r.center().x() - 10, r.center().y() - 9, 20, 18);
    case ButtonStyle::TitleKey: return r.adjusted(5, 7, -5, -7);
    case ButtonStyle::Glyph:
        if (b.symbol == Symbol::Open) return r.adjusted(2, 1.5, -2, -0.5);
        if (b.symbol == Symbol::Add) return r.adjusted(2, 1, -2, -1);
        return r.adjusted(1.5, 3, -1.5, -3);
    }
    return r;
}

// Colours of a raised or pressed surface: top and bottom are the ends of the vertical gradient,
// outline is the border, and highlight is the translucent line just inside the upper edge.
struct Face {
    QColor top, bottom, outline, highlight;
};

Face FaceFor(ButtonState state) {
    switch (state) {
    case ButtonState::Normal: return {Grey(78), Grey(46), Grey(12), QColor(255, 255, 255, 46)};
    case ButtonState::Hover: return {Grey(98), Grey(60), Grey(12), QColor(255, 255, 255, 70)};
    // Pressed turns the lighting round: the top is darker than the bottom and the inner line is
    // black, so the key looks sunk in.
    case ButtonState::Pressed: return {Grey(28), Grey(42), Grey(8), QColor(0, 0, 0, 90)};
    case ButtonState::Disabled: return {Grey(52), Grey(44), Grey(26), QColor(255, 255, 255, 14)};
    }
    return {};
}

QColor SymbolColor(ButtonState state) {
    switch (state) {
    case ButtonState::Normal: return colors::kSymbol;
    case ButtonState::Hover: return colors::kAccent;
    case ButtonState::Pressed: return colors::kAccentDark;
    case ButtonState::Disabled: return colors::kSymbolDisabled;
    }
    return colors::kSymbol;
}

// Soft amber glow behind a hovered symbol.
void Glow(QPainter& p, const QRectF& box, double radius) {
    QRadialGradient g(box.center(), radius);
    g.setColorAt(0, QColor(255, 174, 42, 70));
    // Alpha reaches zero exactly at the radius of the ellipse drawn below, so the glow has no
    // visible rim.
    g.setColorAt(1, QColor(255, 174, 42, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(box.center(), radius, radius);
}

// Paints from back to front: the shadow, then the face that covers all of it but a one-pixel lip
// at the bottom, then the inner edge. The shape must leave room below itself for that lip, which
// is why PaintButton insets the bottom more than the top.
void DrawFace(QPainter& p, const QPainterPath& shape, const QRectF& bounds, ButtonState state) {
    const Face f = FaceFor(state);
    // Drop shadow / lip under raised keys.
    if (state != ButtonState::Pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawPath(shape.translated(0, 1));
    }
    p.setPen(QPen(f.outline, 1));
    p.setBrush(Vertical(bounds, f.top, f.bottom));
    p.drawPath(shape);
    // Inner edge: light along the top of a raised key, shadow inside a pressed one.
    p.save();
    // The outline is drawn again one pixel lower, and the clip keeps just the part inside the
    // shape, so the line shows along the top while its bottom falls outside. The restore then
    // lifts the clip, which would otherwise cut off the hover ring and the symbol.
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(f.highlight, 1));
    p.drawPath(shape.translated(0, 1));
    p.restore();
}

}  // namespace

QImage PaintButton(const QImage& background, const ButtonSkin& b, ButtonState state) {
    // The picture has no transparency, so it starts as a copy of the background under the button,
    // and the corners around a round shape blend in. The background must be finished before this
    // call, and b.rect is in its coordinates; pixels outside it would come out black.
    QImage image = background.copy(b.rect).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, b.rect.width(), b.rect.height());
    QRectF box = SymbolBox(b);
    const bool pressed = state == ButtonState::Pressed;
    const QColor symbol = SymbolColor(state);

    switch (b.style) {
    case ButtonStyle::Round: {
        const QRectF disc = r.adjusted(1, 1, -1, -2);
        QPainterPath shape;
        shape.addEllipse(disc);
        DrawFace(p, shape, disc, state);
        if (state == ButtonState::Hover) {
            p.setPen(QPen(QColor(255, 174, 42, 150), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // The disc is inset 1 at the top and 2 at the bottom, so its centre lies half a pixel
        // above the button's, and the symbol follows it.
        box.translate(0, -0.5);
        break;
    }
    case ButtonStyle::Key:
    case ButtonStyle::TitleKey: {
        const double radius = b.style == ButtonStyle::Key ? 5.0 : 3.5;
        // The half-pixel insets centre the one-pixel outline on whole pixels, which keeps the
        // straight edges sharp. The extra pixel at the bottom is for the shadow.
        const QRectF key = r.adjusted(1.5, 1.5, -1.5, -2.5);
        DrawFace(p, Rounded(key, radius), key, state);
        if (state == ButtonState::Hover) {
            p.setPen(QPen(QColor(255, 174, 42, 140), 1));
            p.setBrush(Qt::NoBrush);
            // The ring lies half a pixel further in, so its corner radius shrinks by the same
            // amount to stay parallel to the key's edge.
            p.drawPath(Rounded(key.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        }
        box.translate(0, -0.5);
        break;
    }
    case ButtonStyle::Glyph:
        // This style has no face: in the normal and disabled states the symbol stands directly on
        // the background, and just hover and pressed add something behind it.
        if (state == ButtonState::Hover) Glow(p, box, std::min(r.width(), r.height()) * 0.5);
        if (pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 60));
            p.drawPath(Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5));
        }
        break;
    }
    // Shifting the box before both drawing calls moves symbol and shadow down together, as if the
    // key had been pushed.
    if (pressed) box.translate(0, 1);
    // A dark shadow under the symbol keeps it legible on every face.
    if (state != ButtonState::Disabled) DrawSymbol(p, b.symbol, box.translated(0, 1), QColor(0, 0, 0, 140));
    DrawSymbol(p, b.symbol, box, symbol);
    return image;
}

}  // namespace kov::skin
