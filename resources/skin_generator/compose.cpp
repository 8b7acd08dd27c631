/*
 * Rebuilds views of the skin from the numbered JPG files in a directory, so the effects of JPEG
 * compression show in the result. One view lays the control pictures over the background and draws
 * sample text, curves and list rows on top; the other sets out the button and slider pictures in
 * enlarged rows. Both take ids and positions from the shared layout tables and read pictures
 * through one loader, which reports a failed load and hands back a null image. The JPG files have
 * to be written before either view is asked for.
 */
#include "resources/skin_generator/compose.h"

#include "resources/skin_generator/paint_util.h"

#include <QFontMetrics>

#include <cmath>
#include <cstdio>

namespace kov::skin {
namespace {

// A file that is absent or cannot be decoded gives a null image after the message. Drawing a null
// image paints nothing, so most callers go on and leave a gap.
QImage Load(const QString& dir, int id) {
    QImage image(QStringLiteral("%1/%2.jpg").arg(dir).arg(id), "JPG");
    if (image.isNull()) std::fprintf(stderr, "kov_skin_generator: picture %d missing in %s\n", id, qPrintable(dir));
    return image;
}

int PictureFor(const ButtonSkin& b, ButtonState state) {
    switch (state) {
    case ButtonState::Normal: return b.normal;
    case ButtonState::Hover: return b.hover;
    case ButtonState::Disabled: return b.disabled;
    case ButtonState::Pressed: return b.pressed;
    }
    // Reached only for a value outside the four enumerators.
    return b.normal;
}

// The slider as it paints itself: active channel left of the thumb's centre, normal to the right.
void DrawSlider(QPainter& p, const QString& dir, const SliderSkin& s, int value, bool dragging,
                bool enabled = true) {
    // Both channel pictures cover the full track, so the same columns can be taken from either
    // one.
    const QImage channel = Load(dir, s.channel), active = Load(dir, s.active_channel);
    if (!enabled) {  // a disabled slider shows its plain channel and no thumb
        p.drawImage(s.rect.topLeft(), channel);
        return;
    }
    const QImage thumb = Load(dir, dragging ? s.active_thumb : s.thumb);
    // For the volume slider at -1875 the track is 157 - 13 = 144, half of it is 72, and adding 6
    // gives x = 78. Columns 0 to 77 then come from the active picture and the rest from the plain
    // one.
    const int x = SliderPixel(s, value);
    p.drawImage(s.rect.topLeft(), active, QRect(0, 0, x, s.rect.height()));
    p.drawImage(s.rect.topLeft() + QPoint(x, 0), channel, QRect(x, 0, s.rect.width() - x, s.rect.height()));
    // Drawn last to cover the seam between the two channel parts. With x = 78 and a 13 pixel thumb
    // it spans columns 72 to 84.
    p.drawImage(s.rect.topLeft() + QPoint(x - thumb.width() / 2, 0), thumb);
}

// A label of the main window with its face, size, colours and sample text.
struct Label {
    QRect rect;
    const char* face;
    int pixels;
    bool bold;
    QColor text;
    QColor back;  // invalid: transparent
    const char* sample;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
};

// The fill covers the whole rectangle, not just the text, and drawText clips to that same
// rectangle.
void DrawLabel(QPainter& p, const Label& l) {
    if (l.back.isValid()) p.fillRect(l.rect, l.back);
    QFont font(QString::fromLatin1(l.face));
    font.setPixelSize(l.pixels);
    font.setBold(l.bold);
    p.setFont(font);
    p.setPen(l.text);
    p.drawText(l.rect, static_cast<int>(l.align), QString::fromUtf8(l.sample));
}

}  // namespace

// Returns false if the background or idle picture cannot be loaded, or if the PNG cannot be saved.
// Other missing pictures are only reported on stderr.
bool WriteComposed(const QString& dir, const QString& png, ButtonState state, bool start) {
    QImage out = Load(dir, kBackgroundId).convertToFormat(QImage::Format_RGB32);
    const QImage idle = Load(dir, kIdleId);
    if (out.isNull() || idle.isNull()) return false;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The 320x240 idle picture is doubled to 640x480 here, which is where the smooth transform
    // matters; the preview below takes it at its own size.
    p.drawImage(kVideoRect, idle);
    p.drawImage(kPreviewRect, idle);
    for (const ButtonSkin& b : kButtons) {
        // At start-up the six playback keys are disabled.
        const bool playback = b.rect.top() >= 700 && b.rect.left() < 460;
        // The position test picks the keys from StepBack at x = 230 to First at x = 429; Capture
        // at x = 474 shares the row but is left out. Without `start` every key shows `state`.
        p.drawImage(b.rect.topLeft(), Load(dir, PictureFor(b, start && playback ? ButtonState::Disabled : state)));
    }
    // Value 248 of 620 lands on pixel 242 + 6 = 248. The slider and the chart share the left edge
    // 49, so the thumb's centre lines up with the chart cursor drawn further down.
    DrawSlider(p, dir, kPositionSlider, 248, false, !start);
    DrawSlider(p, dir, kSpeedSlider, 20, false);
    DrawSlider(p, dir, kVolumeSlider, -1875, true);

    // The chart's own drawing: grid, three curves and the cursor.
    p.fillRect(kChartRect, QColor(25, 25, 25));
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int v = -1500; v <= 1500; v += 500) {
        // Maps 2000 to the top of the chart and -2000 to 112 pixels below it. Each step of 500 is
        // 14 pixels: 1500 gives 14, 0 gives 56 and -1500 gives 98.
        const int y = kChartRect.top() + static_cast<int>((2000 - v) / 4000.0 * 112);
        HLine(p, kChartRect.left(), kChartRect.right(), y, QColor(50, 50, 50));
    }
    const QColor curves[3] = {Qt::white, QColor(255, 27, 38), QColor(0, 126, 0)};
    for (int c = 0; c < 3; ++c) {
        p.setPen(curves[c]);
        QPoint last;
        for (int x = 0; x < 620; ++x) {
            const double t = x / 620.0;
            // A constant level per curve plus a sine of height 140, and for x from 301 to 319 a
            // half-sine pulse that peaks at x = 310. The first curve reaches at most 80 + 140 +
            // 900 = 1120, and all three stay inside the ±2000 scale.
            const double v = (c == 0 ? 80 : c == 1 ? -60 : 1000) + 140 * std::sin(t * 40 + c) +
                             (x > 300 && x < 320 ? (c == 0 ? 900 : -700) * std::sin((x - 300) / 20.0 * M_PI) : 0);
            const QPoint pt(kChartRect.left() + x, kChartRect.top() + static_cast<int>((2000 - v) / 4000.0 * 112));
            // The first point has no predecessor to join.
            if (x) p.drawLine(last, pt);
            last = pt;
        }
    }
    VLine(p, kChartRect.left() + 248, kChartRect.top(), kChartRect.bottom(), QColor(70, 70, 70));

    // Record list rows.
    p.setFont(QFont(QStringLiteral("Arial"), 9));
    // Six rows of 17 pixels fill 102 of the list's 144. The row limit also keeps the computed day
    // (10 to 15) and minute (10 to 25) at two digits without padding.
    for (int row = 0; row < 6; ++row) {
        const QRect r(kListRect.left(), kListRect.top() + row * 17, kListRect.width(), 17);
        if (row == 2) p.fillRect(r, QColor(0, 120, 215));
        p.setPen(row == 2 ? Qt::white : QColor(162, 162, 162));
        p.drawText(QRect(r.left() + 20, r.top(), 80, 17), Qt::AlignCenter, QStringLiteral("2026-05-%1").arg(10 + row));
        p.drawText(QRect(r.left() + 100, r.top(), 100, 17), Qt::AlignCenter, QStringLiteral("08:%1:00").arg(10 + row * 3));
        p.drawText(QRect(r.left() + 200, r.top(), 102, 17), Qt::AlignCenter,
                   row % 3 == 1 ? QStringLiteral("Sensor") : QStringLiteral("Continuous"));
    }

    // `status` and `deck` repeat the values of kStatusGrey and kDeckGrey, so filled labels merge
    // with the panels behind them; change them together. `red` and `green` match the second and
    // third curve.
    const QColor status(25, 25, 25), deck(43, 43, 43), red(255, 27, 38), green(0, 126, 0), light(225, 225, 225);
    const Label labels[] = {
        {QRect(676, 56, 100, 20), "Arial", 12, true, Qt::white, {}, "File List"},
        {QRect(675, 76, 107, 20), "Arial", 12, true, Qt::white, {}, "Date", Qt::AlignCenter},
        {QRect(787, 76, 95, 20), "Arial", 12, true, Qt::white, {}, "Time", Qt::AlignCenter},
        {QRect(885, 76, 105, 20), "Arial", 12, true, Qt::white, {}, "Description", Qt::AlignCenter},
        {QRect(80, 669, 50, 12), "Arial", 12, false, Qt::white, status, "X : "},
        {QRect(98, 669, 50, 12), "Sans", 11, false, Qt::white, status, "-112.0"},
        {QRect(180, 669, 50, 12), "Arial", 12, false, red, status, "Y : "},
        {QRect(198, 669, 50, 12), "Sans", 11, false, red, status, "48.0"},
        {QRect(280, 669, 50, 12), "Arial", 12, false, green, status, "Z : "},
        {QRect(298, 669, 50, 12), "Sans", 11, false, green, status, "1008.0"},
        {QRect(370, 669, 45, 12), "Arial", 12, true, Qt::white, status, "55.6"},
        {QRect(420, 669, 45, 12), "Arial", 12, false, red, status, "km/h"},
        {QRect(450, 669, 45, 12), "Arial", 12, true, Qt::white, status, "34.5"},
        {QRect(500, 669, 45, 12), "Arial", 12, false, red, status, "m/h"},
        {QRect(580, 669, 30, 12), "Arial", 12, true, QColor(55, 155, 55), status, "3"},
        {QRect(615, 669, 60, 20), "Sans", 10, true, QColor(255, 0, 0), {}, "GPS"},
        {QRect(24 + 248, 699, 50, 10), "Arial", 11, false, light, deck, "00:00:08"},
        {QRect(680, 753, 120, 20), "Arial", 11, false, light, deck, "Latitude : 37.5665"},
        {QRect(800, 753, 130, 20), "Arial", 11, false, light, deck, "Longitude : 126.9780"},
        {QRect(930, 753, 91, 20), "Arial", 10, true, Qt::white, {}, "Ver. 1. 3. 4. 9"},
    };
    // Table order matters because some rectangles overlap. The "X : " label covers x 80 to 129,
    // and its value, starting at 98, paints its own background over the tail of it.
    for (const Label& l : labels) DrawLabel(p, l);
    // The flat check box in the title row.
    p.fillRect(QRect(681, 80, 13, 13), QColor(240, 240, 240));
    p.setPen(QColor(120, 120, 120));
    // A one-pixel pen outlines one pixel more than the given size, so 12x12 here covers the edge
    // of the 13x13 fill.
    p.drawRect(QRect(681, 80, 12, 12));
    // Painting has to be finished before the image is saved.
    p.end();
    if (!out.save(png)) {
        std::fprintf(stderr, "kov_skin_generator: cannot write %s\n", qPrintable(png));
        return false;
    }
    return true;
}

// The result reflects only whether the PNG was saved; pictures that fail to load leave gaps.
bool WriteSheet(const QString& dir, const QString& png) {
    // One row per button (four states), then the slider pictures; each enlarged four times.
    constexpr int kScale = 4, kCell = 50 * kScale, kPad = 12;
    const int rows = static_cast<int>(kButtons.size()) + static_cast<int>(kSliders.size()) * 2 + 1;
    // The height is an upper bound, cut down at the end. The width holds four 212 pixel columns
    // and, in the extra 260, the four states at natural size, 60 pixels apart.
    QImage sheet(kPad + 4 * (kCell + kPad) + 260, 40 + rows * (40 * kScale + kPad) + 260, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 66));
    QPainter p(&sheet);
    p.setFont(SkinFont(12));
    int y = kPad;
    const char* states[] = {"normal", "hover", "disabled", "pressed"};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::white);
        p.drawText(kPad + i * (kCell + kPad), y + 12, QString::fromLatin1(states[i]));
    }
    y += 20;
    for (const ButtonSkin& b : kButtons) {
        const int ids[4] = {b.normal, b.hover, b.disabled, b.pressed};
        int h = 0;
        for (int i = 0; i < 4; ++i) {
            const QImage img = Load(dir, ids[i]);
            // Fast transformation turns each source pixel into a hard 4x4 block instead of
            // blurring it. The widest button, 50 pixels, exactly fills a cell of 200.
            const QImage big = img.scaled(img.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            p.drawImage(kPad + i * (kCell + kPad), y, big);
            p.drawImage(kPad + 4 * (kCell + kPad) + i * 60, y, img);
            h = std::max(h, big.height());
        }
        y += h + kPad;
    }
    for (const SliderSkin& s : kSliders) {
        const int ids[4] = {s.channel, s.active_channel, s.thumb, s.active_thumb};
        int x = kPad;
        for (int i = 0; i < 4; ++i) {
            const QImage img = Load(dir, ids[i]);
            // The position channel is 620 pixels wide, so only the first 60 columns are shown.
            // Even those enlarge to 240, more than a cell, which is why x advances by the real
            // width.
            const QImage part = img.copy(0, 0, std::min(img.width(), 60), img.height());
            const QImage big = part.scaled(part.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            p.drawImage(x, y, big);
            x += big.width() + kPad;
        }
        y += 10 * kScale + kPad;
    }
    p.drawImage(kPad, y, Load(dir, kIdleId));
    p.end();
    // Crops the unused height: 240 pixels for the idle picture plus a margin of 10.
    return sheet.copy(0, 0, sheet.width(), std::min(sheet.height(), y + 250)).save(png);
}

}  // namespace kov::skin
