#pragma once
// The colour converter's picture (bottom-up rows of B, G, R) as a top-down 32-bit image, in
// one pass: the row order turned and each pixel widened as it is copied.
#include <QImage>

#include <cstdint>

namespace kov {

// Writes the w x h picture at `bgr` into `out` (Format_RGB32, w x h), reusing its buffer when
// it has that size and is not shared.
void BottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, QImage* out);

// The same picture stretched to dw x dh (bilinear, sampling at pixel centres as a smooth
// stretch does) in the same pass.
void StretchBottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, int dw, int dh, QImage* out);

}  // namespace kov
