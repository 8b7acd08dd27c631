#pragma once
// The overlay the video window draws over a picture (date, time, G values, speed), as free
// functions so that other outputs of a picture (burnt-in clips) draw the very same.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

#include "engine/engine_types.h"

namespace kov {

// The overlay's G value of a raw sensor byte in milli-g (signed byte x 16), its text, and the
// x offset that right-aligns it.
double OverlayGValue(int raw);
QString OverlayGValueText(int raw);
int GValueAlignOffset(double value);
// "%1.1fkm/h %1.1fm/h" of the speed; empty at 1.0 knot and below (no speed is drawn).
QString OverlaySpeedText(double knots);

// Bold "MS Sans Serif", 14 pixels.
QFont OverlayFont();
// The date and time texts of a frame: the system locale's pictures (short date with the day's
// name, yy widened to yyyy, h to hh), the time moved by the frame's offset and extra hour.
void FormatOverlayTexts(const FrameInfo& frame, QString* date_text, QString* time_text);
// Outlined texts drawn once and kept as images, so that the overlay of a frame is a few small
// copies instead of ten passes of text drawing per text. The pixels are those of drawing the
// text in place (to the rounding of one blend).
class OverlayTextCache {
public:
    // The text outlined with its top-left corner at (x, y).
    void Draw(QPainter& painter, const QFont& font, int x, int y, const QString& text);
    // The bytes of the images kept.
    qsizetype Bytes() const { return bytes_; }

    // G values repeat; dates, times and speeds come anew each second and are seldom drawn
    // again, so the cache starts again once its images hold this much (a few dozen texts).
    static constexpr qsizetype kMaxBytes = 256 * 1024;

private:
    static constexpr int kMargin = 3;      // room for the outline and overhanging glyphs
    QFont font_;
    QHash<QString, QImage> images_;
    qsizetype bytes_ = 0;
};

// Draws the texts outlined at the picture's own pixel positions; `g_values` receives X, Y, Z
// in milli-g (may be null). With a cache the texts come from it.
void DrawOverlayTexts(QPainter& painter, const QFont& font, const FrameInfo& frame,
                      const QString& date_text, const QString& time_text, double* g_values,
                      OverlayTextCache* cache = nullptr);

}  // namespace kov
