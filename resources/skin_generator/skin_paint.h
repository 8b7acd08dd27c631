// Drawing of the skin pictures. Everything is painted with QPainter on QImage, so the pictures
// are reproducible from this code alone.
#pragma once

#include "resources/skin_generator/skin_layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace kov::skin {

// The palette: graphite greys and one amber accent.
namespace colors {
inline QColor Grey(int v, int alpha = 255) { return QColor(v, v, v, alpha); }
inline const QColor kAccent(255, 174, 42);
inline const QColor kAccentDark(206, 128, 22);
inline const QColor kAccentLight(255, 206, 120);
inline const QColor kSymbol(206, 209, 215);
inline const QColor kSymbolDisabled(84, 86, 91);
}  // namespace colors

enum class ButtonState { Normal, Hover, Disabled, Pressed };

// A font from the faces the build machine has; pixel sizes keep the artwork independent of the
// screen's resolution.
QFont SkinFont(int pixel_size, int weight = QFont::Normal, bool condensed = false);

QImage PaintBackground();
QImage PaintIdlePicture();

// A button picture for one state, painted over its part of the background.
QImage PaintButton(const QImage& background, const ButtonSkin& button, ButtonState state);

// The symbol of a button role, centred in `box`.
void DrawSymbol(QPainter& p, Symbol symbol, const QRectF& box, const QColor& color);

// Slider pictures: the channel over its part of the background, the thumbs as opaque knobs.
QImage PaintChannel(const QImage& background, const SliderSkin& slider, bool active);
QImage PaintThumb(const QImage& background, const SliderSkin& slider, bool active);

// Writes a baseline JPEG without chroma subsampling, so small coloured symbols stay crisp.
bool WriteJpeg(const QImage& image, const QString& path, int quality, QString* error);

}  // namespace kov::skin
