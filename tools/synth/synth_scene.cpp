#include "tools/synth/synth_scene.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace kov {

namespace {

// mgr must stay the first member: on_jpeg_error gets a pointer to it and casts it back to the
// whole struct to reach jump and message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default error_exit ends the process, and a replacement must not return to the library.
// This one keeps the text and jumps back to the setjmp in load_jpeg, which cleans up and returns
// false.
void on_jpeg_error(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, e->message);
    std::longjmp(e->jump, 1);
}

bool load_jpeg(std::FILE* f, RgbPicture* out, std::string* why) {
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = on_jpeg_error;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        *why = err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->rgb.resize(size_t(out->width) * out->height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->rgb.data() + size_t(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Through libpng's simplified reader: any PNG (grey, palette, 16-bit, with alpha) as 8-bit RGB,
// transparency composed over black.
bool load_png(std::FILE* f, RgbPicture* out, std::string* why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, f)) {
        *why = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        *why = "the PNG picture is empty or larger than 16384 x 16384";
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, out->rgb.data(), 0, nullptr)) {
        *why = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool load_ppm(std::FILE* f, RgbPicture* out, std::string* why) {
    int w = 0, h = 0, max = 0;
    // The size limit caps the pixel buffer at 16384 x 16384 x 3 bytes, about 805 MB, before the
    // header's numbers are used to allocate it.
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || w <= 0 || h <= 0 || max != 255 ||
        w > 16384 || h > 16384) {
        *why = "not a binary 8-bit PPM";
        return false;
    }
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift all the colour values by one byte.
    std::fgetc(f);
    out->width = w;
    out->height = h;
    out->rgb.resize(size_t(w) * h * 3);
    if (std::fread(out->rgb.data(), 1, out->rgb.size(), f) != out->rgb.size()) {
        *why = "the PPM file is cut short";
        return false;
    }
    return true;
}

uint8_t clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// BT.601 limited range, as the decoder's pictures are.
void to_yuv(const uint8_t* p, double* y, double* u, double* v) {
    const double r = p[0], g = p[1], b = p[2];
    *y = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
    *u = 128 - 0.148 * r - 0.291 * g + 0.439 * b;
    *v = 128 + 0.439 * r - 0.368 * g - 0.071 * b;
}

}  // namespace

bool load_rgb_picture(const std::string& path, RgbPicture* out, std::string* error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    const int c0 = std::fgetc(f.get()), c1 = std::fgetc(f.get());
    std::rewind(f.get());
    std::string why;
    bool ok = false;
    if (c0 == 0xFF && c1 == 0xD8) ok = load_jpeg(f.get(), out, &why);
    else if (c0 == 0x89 && c1 == 'P') ok = load_png(f.get(), out, &why);
    else if (c0 == 'P' && c1 == '6') ok = load_ppm(f.get(), out, &why);
    else why = "not a JPEG, PNG or PPM picture";
    if (!ok) *error = path + ": " + why;
    return ok;
}

RgbPicture crop_picture(const RgbPicture& in, int x, int y, int w, int h) {
    x = std::clamp(x, 0, in.width);
    y = std::clamp(y, 0, in.height);
    w = std::clamp(w, 0, in.width - x);
    h = std::clamp(h, 0, in.height - y);
    RgbPicture out;
    out.width = w;
    out.height = h;
    out.rgb.resize(size_t(w) * h * 3);
    for (int r = 0; r < h; ++r)
        std::memcpy(out.rgb.data() + size_t(r) * w * 3,
                    in.rgb.data() + (size_t(y + r) * in.width + x) * 3, size_t(w) * 3);
    return out;
}

RgbPicture scale_picture(const RgbPicture& in, int w, int h) {
    RgbPicture out;
    out.width = w;
    out.height = h;
    out.rgb.resize(size_t(w) * h * 3);
    if (in.width <= 0 || in.height <= 0) return out;
    for (int r = 0; r < h; ++r) {
        // Pixel centres are mapped, not corners: scaling 4 rows to 2, row 0 gives 0.5 * 4 / 2 -
        // 0.5 = 0.5, an even mix of rows 0 and 1. The clamp keeps edge rows inside the source when
        // enlarging.
        const double sy = std::clamp((r + 0.5) * in.height / h - 0.5, 0.0, in.height - 1.0);
        const int y0 = int(sy), y1 = std::min(y0 + 1, in.height - 1);
        const double fy = sy - y0;
        for (int c = 0; c < w; ++c) {
            const double sx = std::clamp((c + 0.5) * in.width / w - 0.5, 0.0, in.width - 1.0);
            const int x0 = int(sx), x1 = std::min(x0 + 1, in.width - 1);
            const double fx = sx - x0;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int yy, int xx) { return double(in.rgb[(size_t(yy) * in.width + xx) * 3 + k]); };
                const double v = (at(y0, x0) * (1 - fx) + at(y0, x1) * fx) * (1 - fy) +
                                 (at(y1, x0) * (1 - fx) + at(y1, x1) * fx) * fy;
                out.rgb[(size_t(r) * w + c) * 3 + k] = clamp8(v);
            }
        }
    }
    return out;
}

SceneBox scene_sprite_box(const SynthScene& s, int64_t frame, int64_t frames) {
    // Runs from 0 at the first picture to 1 at the last: frame 5 of 11 gives 0.5, so an x going
    // from 100 to 200 is 150. A record of one picture stays at the first place.
    const double t = frames > 1 ? double(frame) / double(frames - 1) : 0.0;
    const double w = s.from.width + (s.to.width - s.from.width) * t;
    const double h = s.sprite.width > 0 ? w * s.sprite.height / s.sprite.width : 0;
    SceneBox b;
    b.x = int(std::lround(s.from.x + (s.to.x - s.from.x) * t));
    b.y = int(std::lround(s.from.y + (s.to.y - s.from.y) * t));
    b.w = std::max(1, int(std::lround(w)));
    b.h = std::max(1, int(std::lround(h)));
    return b;
}

SceneBox scene_part_box(const SynthScene& s, const SceneBox& part, int64_t frame, int64_t frames) {
    const SceneBox b = scene_sprite_box(s, frame, frames);
    // Taken from the rounded drawn width and used for both axes: a sprite 200 wide drawn 60 wide
    // gives 0.3, so a part at x 50, 20 wide, lies 15 from the sprite's left edge and is 6 wide.
    const double k = s.sprite.width > 0 ? double(b.w) / s.sprite.width : 0;
    return SceneBox{b.x + int(std::lround(part.x * k)), b.y + int(std::lround(part.y * k)),
                    int(std::lround(part.w * k)), int(std::lround(part.h * k))};
}

SceneDrawer::SceneDrawer(const SynthScene& scene, int width, int height)
    : scene_(scene), width_(width), height_(height) {
    const RgbPicture bg = scene.background.width > 0 ? scale_picture(scene.background, width, height)
                                                     : RgbPicture{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 96)};
    bg_y_.resize(size_t(width) * height);
    bg_u_.resize(size_t(width / 2) * (height / 2));
    bg_v_.resize(bg_u_.size());
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            double y, u, v;
            to_yuv(&bg.rgb[(size_t(r) * width + c) * 3], &y, &u, &v);
            bg_y_[size_t(r) * width + c] = clamp8(y);
            // One chroma sample serves 2 x 2 pixels and comes from the top-left one, without
            // averaging. The planes are width / 2 by height / 2, so even sizes are expected.
            if (r % 2 == 0 && c % 2 == 0) {
                bg_u_[size_t(r / 2) * (width / 2) + c / 2] = clamp8(u);
                bg_v_[size_t(r / 2) * (width / 2) + c / 2] = clamp8(v);
            }
        }
}

void SceneDrawer::draw(AVFrame* f, int64_t frame_number, int64_t frames) {
    // Rows are copied one at a time because linesize may be larger than the width. Covering the
    // whole frame also wipes out the sprite of a picture drawn into it before.
    for (int r = 0; r < height_; ++r)
        std::memcpy(f->data[0] + size_t(r) * f->linesize[0], bg_y_.data() + size_t(r) * width_, size_t(width_));
    for (int r = 0; r < height_ / 2; ++r) {
        std::memcpy(f->data[1] + size_t(r) * f->linesize[1], bg_u_.data() + size_t(r) * (width_ / 2), size_t(width_ / 2));
        std::memcpy(f->data[2] + size_t(r) * f->linesize[2], bg_v_.data() + size_t(r) * (width_ / 2), size_t(width_ / 2));
    }
    if (scene_.sprite.width <= 0) return;
    const SceneBox b = scene_sprite_box(scene_, frame_number, frames);
    const RgbPicture sp = scale_picture(scene_.sprite, b.w, b.h);
    for (int r = 0; r < b.h; ++r) {
        const int py = b.y + r;
        if (py < 0 || py >= height_) continue;
        for (int c = 0; c < b.w; ++c) {
            const int px = b.x + c;
            if (px < 0 || px >= width_) continue;
            double y, u, v;
            to_yuv(&sp.rgb[(size_t(r) * b.w + c) * 3], &y, &u, &v);
            f->data[0][size_t(py) * f->linesize[0] + px] = clamp8(y);
            // Evenness is tested on the frame's coordinates, not the sprite's, so chroma lands on
            // the right sample when the box starts at an odd x or y.
            if (py % 2 == 0 && px % 2 == 0) {
                f->data[1][size_t(py / 2) * f->linesize[1] + px / 2] = clamp8(u);
                f->data[2][size_t(py / 2) * f->linesize[2] + px / 2] = clamp8(v);
            }
        }
    }
}

bool parse_scene_place(const std::string& text, ScenePlace* out) {
    int x, y, w;
    char tail;
    // tail catches anything after the third number: "10,20,30" converts 3 fields and passes,
    // "10,20,30x" converts 4 and fails.
    if (std::sscanf(text.c_str(), "%d,%d,%d%c", &x, &y, &w, &tail) != 3 || w < 1 || w > 4096 ||
        std::abs(x) > 8192 || std::abs(y) > 8192)
        return false;
    *out = ScenePlace{x, y, w};
    return true;
}

}  // namespace kov
