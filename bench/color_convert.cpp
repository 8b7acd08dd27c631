// Colour conversion of decoded pictures against libswscale's yuv420p -> bgr24 at the same size,
// in the same run. Ratios above 1 mean our routine is faster.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "engine/color_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Best of several rounds of `reps` calls, in nanoseconds per call.
double best_ns(const std::function<void()>& f, int reps) {
    // Larger than any real time, so the first round replaces it. Keeping the minimum of the rounds
    // drops those the system interrupted.
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i)
            f();
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
    }
    return best;
}

void run(int w, int h) {
    std::mt19937 rng(1);
    const int ls = w, cs = w / 2;
    std::vector<uint8_t> y(static_cast<size_t>(ls) * h), u(static_cast<size_t>(cs) * h / 2),
        v(static_cast<size_t>(cs) * h / 2);
    for (auto* p : {&y, &u, &v})
        for (auto& b : *p)
            b = static_cast<uint8_t>(rng());
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};

    // portable: what processors without the vector instructions run (arm64).
    kov::CColorConverter vec, portable;
    vec.force_routine(kov::CColorConverter::Routine::Vector);
    portable.force_routine(kov::CColorConverter::Routine::VectorPortable);
    vec.init(w, h);
    portable.init(w, h);

    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    std::vector<uint8_t> sws_out(static_cast<size_t>(w) * h * 3 + 64);
    const int src_stride[4] = {ls, cs, cs, 0};
    uint8_t* dst[4] = {sws_out.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {w * 3, 0, 0, 0};

    const int reps = std::max(4, 20000000 / (w * h));
    const double t_sws = best_ns([&] { sws_scale(sws, planes, src_stride, 0, h, dst, dst_stride); }, reps);
    const double t_vec = best_ns([&] { vec.convert(ls, cs, planes, w, h); }, reps);
    const double t_portable = best_ns([&] { portable.convert(ls, cs, planes, w, h); }, reps);
    sws_freeContext(sws);

    std::printf("color_vector_vs_swscale_%dx%d: %.2f\n", w, h, t_sws / t_vec);
    std::printf("color_portable_vs_swscale_%dx%d: %.2f\n", w, h, t_sws / t_portable);
}

}  // namespace

int main() {
    run(1280, 1024);
    run(640, 480);
    return 0;
}
