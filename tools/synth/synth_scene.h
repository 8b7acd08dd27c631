#pragma once
// A scene for synthesized records: a background picture with a second picture pasted on it that
// moves (and grows or shrinks) in a straight line from its first to its last place, so that
// finding and following can be measured against where the pasted picture really is.
#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

namespace kov {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top-down
};

// Reads a JPEG (libjpeg), a PNG (libpng) or a binary PPM (P6) file; false with a message naming
// the file.
bool load_rgb_picture(const std::string& path, RgbPicture* out, std::string* error);
// The part x, y, w, h of a picture (clipped to it).
RgbPicture crop_picture(const RgbPicture& in, int x, int y, int w, int h);
// The picture scaled to w x h (bilinear).
RgbPicture scale_picture(const RgbPicture& in, int w, int h);

struct ScenePlace {
    int x = 0, y = 0;  // top-left of the pasted picture in the record's picture
    int width = 0;     // its width; the height keeps its shape
};

struct SynthScene {
    RgbPicture background;  // scaled to the record's picture size when drawn
    RgbPicture sprite;      // the pasted picture
    ScenePlace from, to;    // at the first and the last picture of the record
};

struct SceneBox {
    int x = 0, y = 0, w = 0, h = 0;
};
// Where the pasted picture lies at picture `frame` of `frames`.
SceneBox scene_sprite_box(const SynthScene& scene, int64_t frame, int64_t frames);
// Where a part of the pasted picture (in its own pixels) lies at that picture.
SceneBox scene_part_box(const SynthScene& scene, const SceneBox& part, int64_t frame,
                        int64_t frames);

// Draws the scene's picture `frame` into a YUV 4:2:0 frame of the record's size.
class SceneDrawer {
public:
    SceneDrawer(const SynthScene& scene, int width, int height);
    void draw(AVFrame* frame, int64_t frame_number, int64_t frames);

private:
    const SynthScene& scene_;
    int width_, height_;
    std::vector<uint8_t> bg_y_, bg_u_, bg_v_;
};

// "X,Y,W": a place; false for anything else.
bool parse_scene_place(const std::string& text, ScenePlace* out);

}  // namespace kov
