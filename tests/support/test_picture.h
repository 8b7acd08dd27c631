#pragma once
// A 4:2:0 picture for the tests that draw frames: flat planes a test may paint on, and the
// frame that carries them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_types.h"

namespace kov::test {

struct Yuv420Picture {
    int w, h;
    std::vector<uint8_t> y, u, v;
    const uint8_t* planes[3];
    Yuv420Picture(int w_, int h_, uint8_t luma = 128)
        : w(w_),
          h(h_),
          y(size_t(w_) * h_, luma),
          u(size_t(w_ / 2) * (h_ / 2), 128),
          v(u.size(), 128),
          planes{y.data(), u.data(), v.data()} {}
    // A copy's planes would point into this one.
    Yuv420Picture(const Yuv420Picture&) = delete;
    Yuv420Picture& operator=(const Yuv420Picture&) = delete;

    // The frame of these planes, dated 2026-12 18:08:30; nothing else is set.
    FrameInfo frame() const {
        FrameInfo f;
        f.planes = planes;
        f.width = w;
        f.height = h;
        f.luma_stride = w;
        f.chroma_stride = w / 2;
        f.date_time = CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0};
        return f;
    }
};

}  // namespace kov::test
