#pragma once
// A 4:2:0 picture for the video window: dark, with its bottom-right quarter bright, so that
// orientation, cropping and the white overlay texts can be told apart.
#include <mutex>
#include <vector>

#include "engine/engine_types.h"
#include "ui/widgets/video_wnd.h"

namespace kov::test {

struct QuarterPicture {
    int w, h;
    std::vector<uint8_t> y, u, v;
    const uint8_t* planes[3];
    QuarterPicture(int w_, int h_) : w(w_), h(h_) {
        y.assign(size_t(w) * h, 40);
        for (int row = h / 2; row < h; ++row)
            for (int x = w / 2; x < w; ++x) y[size_t(row) * w + x] = 220;
        u.assign(size_t(w / 2) * (h / 2), 128);
        v.assign(size_t(w / 2) * (h / 2), 128);
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
    }
    FrameInfo info() const {
        FrameInfo f;
        f.planes = planes;
        f.width = w;
        f.height = h;
        f.luma_stride = w;
        f.chroma_stride = w / 2;
        f.date_time = CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0};
        f.gsensor_x = 0xFF;  // -16.0
        f.gsensor_y = 5;     // 80.0
        f.gsensor_z = 62;    // 992.0
        f.speed = 0.5;
        return f;
    }
    void render(CVideoWnd& wnd, int from_preview = 0) const {
        const FrameInfo f = info();
        std::lock_guard<std::mutex> g(wnd.WindowLock());
        CVideoWnd::RenderFrame(&wnd, &f, from_preview);
    }
};

}  // namespace kov::test
