#pragma once
// The overlay the video window draws over a picture (date, time, G values, speed), as free
// functions so that other outputs of a picture (burnt-in clips) draw the very same.
#include <QFont>
#include <QPainter>
#include <QString>

#include "engine/engine_types.h"

namespace kov {

// Bold "MS Sans Serif", 14 pixels.
QFont OverlayFont();
// The date and time texts of a frame: the system locale's pictures (short date with the day's
// name, yy widened to yyyy, h to hh), the time moved by the frame's offset and extra hour.
void FormatOverlayTexts(const FrameInfo& frame, QString* date_text, QString* time_text);
// Draws the texts outlined at the picture's own pixel positions; `g_values` receives X, Y, Z
// in milli-g (may be null).
void DrawOverlayTexts(QPainter& painter, const QFont& font, const FrameInfo& frame,
                      const QString& date_text, const QString& time_text, double* g_values);

}  // namespace kov
