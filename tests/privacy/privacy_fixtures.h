#pragma once
// Records of a moving picture pasted on a background, and where it is at each picture.
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/fixtures.h"
#include "tools/synth/synth_scene.h"

namespace kov::test {

// A textured 96 x 72 block (rings and bars a follower can lock on) moving over a smooth
// background from (40, 60) to (440, 300) across `seconds` at `fps`.
inline std::shared_ptr<SynthScene> moving_block_scene() {
    auto s = std::make_shared<SynthScene>();
    s->background.width = 320;
    s->background.height = 240;
    s->background.rgb.resize(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &s->background.rgb[(size_t(y) * 320 + x) * 3];
            p[0] = uint8_t(60 + x / 4);
            p[1] = uint8_t(80 + y / 4);
            p[2] = 110;
        }
    s->sprite.width = 96;
    s->sprite.height = 72;
    s->sprite.rgb.resize(96 * 72 * 3);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x) {
            uint8_t* p = &s->sprite.rgb[(size_t(y) * 96 + x) * 3];
            const int d2 = (x - 48) * (x - 48) + (y - 36) * (y - 36);
            const bool ring = (d2 / 90) % 2 == 0;
            const bool bar = (x / 12) % 2 == 0;
            p[0] = ring ? 240 : 20;
            p[1] = bar ? 200 : 40;
            p[2] = uint8_t((x * 7 + y * 5) % 256);
        }
    s->from = ScenePlace{40, 60, 96};
    s->to = ScenePlace{440, 300, 96};
    return s;
}

// The head of messi5.jpg's footballer (opencv-doc) moving from `from` to `to`, over the photo
// itself or the test picture; null when opencv-doc's picture is missing.
inline std::shared_ptr<SynthScene> moving_head_scene(ScenePlace from, ScenePlace to, bool over_photo) {
    RgbPicture picture;
    std::string why;
    if (!load_rgb_picture("/usr/share/doc/opencv-doc/examples/data/messi5.jpg", &picture, &why)) return nullptr;
    auto s = std::make_shared<SynthScene>();
    if (over_photo) s->background = picture;
    s->sprite = crop_picture(picture, 195, 65, 80, 80);
    s->from = from;
    s->to = to;
    return s;
}

inline SynthOptions scene_record_options(std::shared_ptr<const SynthScene> scene, int seconds,
                                         int fps) {
    SynthOptions o;
    o.seconds = seconds;
    o.fps = fps;
    o.gps = false;
    o.audio = false;
    o.scene = std::move(scene);
    return o;
}

}  // namespace kov::test
