#pragma once
// Hides boxes in a decoded 4:2:0 picture in place: a strong Gaussian blur or a pixelation of
// each box grown by a margin, on all three planes. Nothing outside the grown boxes changes.
#include <cstdint>
#include <vector>

#include "privacy/tracks.h"

namespace kov::privacy {

enum class BlurStyle { Gaussian, Pixelate };

struct BlurOptions {
    BlurStyle style = BlurStyle::Gaussian;
    double margin = 0.1;  // of the box's size, on every side
};

void blur_boxes(uint8_t* const planes[3], const int strides[3], int width, int height,
                const std::vector<Box>& boxes, const BlurOptions& options);

// A record's boxes ready for the export: complete tracks by picture.
class PictureBlur {
public:
    PictureBlur(const std::vector<Track>& complete_tracks, BlurOptions options);
    // Blurs picture `picture` (an index in the record's frame position list).
    void apply(uint8_t* const planes[3], const int strides[3], int width, int height,
               int64_t picture) const;
    // The grown boxes hidden at a picture (tests and benchmarks measure with them).
    std::vector<Box> hidden(int64_t picture, int width, int height) const;
    bool empty() const { return boxes_.empty(); }

private:
    BoxesByPicture boxes_;
    BlurOptions options_;
};

}  // namespace kov::privacy
