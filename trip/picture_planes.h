#pragma once
// A 4:2:0 picture in three planes, and a small colour copy of it made by swscale.
#include <cstdint>

namespace kov {

struct PicturePlanes {
    const uint8_t* data[3] = {nullptr, nullptr, nullptr};  // Y, U (Cb), V (Cr)
    int stride[3] = {0, 0, 0};
    int width = 0, height = 0;
};

// Scales `in` to out_width x out_height (area filter) and converts it from BT.601 video range
// (as the recorder and the video window take it) to 32-bit pixels, 0xffRRGGBB in the host's
// order (Qt's RGB32). False when a size is not positive or swscale refuses them.
bool scale_to_rgb32(const PicturePlanes& in, int out_width, int out_height, uint8_t* out,
                    int out_stride);

}  // namespace kov
