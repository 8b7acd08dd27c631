#pragma once
// The colour converter's picture (bottom-up rows of B, G, R) as a top-down 32-bit image, in
// one pass: the row order turned and each pixel widened (and stretched) as it is copied.
#include <QImage>

#include <cstdint>
#include <vector>

namespace kov {

// Which kernels do the work: the best this processor has, or a named one (for comparing them).
enum class RowsPath { kBest, kPlain, kSsse3, kAvx2 };

// Whether `path` can run here (kBest and kPlain always can).
bool RowsPathAvailable(RowsPath path);

// Writes the w x h picture at `bgr` into `out` (Format_RGB32, w x h), reusing its buffer when
// it has that size and is not shared.
void BottomUpBgrToRgb32(const uint8_t* bgr, int w, int h, QImage* out,
                        RowsPath path = RowsPath::kBest);

// Where each destination column samples the mixed row: `at` the byte of its first neighbour,
// `weight` the byte weights of its two neighbours (B, B', G, G', R, R', 0, 0); for each pair of
// columns, `base` and the 16-byte shuffle `mask` that fetch both from one read (`near` when
// every pair fits one).
struct StretchColumns {
    std::vector<int> at;
    std::vector<uint8_t> weight;
    std::vector<int> base;
    std::vector<int8_t> mask;
    bool near = true;
};

// The same picture stretched to dw x dh (bilinear, sampling at pixel centres as a smooth
// stretch does, weights in 1/128) in the same pass. Keeps the sampling positions and the row
// buffer of the last size, so a stream of pictures of one size costs no set-up per picture.
class PictureStretch {
public:
    void Run(const uint8_t* bgr, int w, int h, int dw, int dh, QImage* out,
             RowsPath path = RowsPath::kBest);

private:
    int w_ = 0, h_ = 0, dw_ = 0, dh_ = 0;
    StretchColumns columns_;
    std::vector<int> ya_, yf_;
    std::vector<uint8_t> mixed_;
};

}  // namespace kov
