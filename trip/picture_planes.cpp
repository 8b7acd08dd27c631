/*
 * Wraps the planes of a picture in swscale's argument arrays and does scaling and colour
 * conversion in one pass, with a context made for each call and freed on return.
 */
#include "trip/picture_planes.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>

namespace kov {
namespace {

struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

}  // namespace

bool scale_to_rgb32(const PicturePlanes& in, int out_width, int out_height, uint8_t* out,
                    int out_stride) {
    // All three planes are required, so a picture holding luma alone is refused here.
    if (in.width <= 0 || in.height <= 0 || out_width <= 0 || out_height <= 0 || !out ||
        !in.data[0] || !in.data[1] || !in.data[2])
        return false;
    // AV_PIX_FMT_RGB32 is FFmpeg's name for native-order 0xAARRGGBB words.
    std::unique_ptr<SwsContext, SwsDeleter> ctx(
        sws_getContext(in.width, in.height, AV_PIX_FMT_YUV420P, out_width, out_height,
                       AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!ctx) return false;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // The 0 marks the source as video range, the 1 the output as full range. Brightness stays at
    // 0; contrast and saturation are 16.16 fixed point, so 1 << 16 is 1.0.
    sws_setColorspaceDetails(ctx.get(), bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
    uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
    const int dst_stride[4] = {out_stride, 0, 0, 0};
    const uint8_t* const src[4] = {in.data[0], in.data[1], in.data[2], nullptr};
    const int src_stride[4] = {in.stride[0], in.stride[1], in.stride[2], 0};
    // sws_scale returns the number of rows written; fewer than asked for is a failure.
    return sws_scale(ctx.get(), src, src_stride, 0, in.height, dst, dst_stride) == out_height;
}

}  // namespace kov
