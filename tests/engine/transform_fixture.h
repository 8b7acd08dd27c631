#pragma once
// A media transform with a fake decoder and a recorder of the presented pictures, for the
// transform's tests.
#include "engine/media_transform.h"
#include "tests/support/hang_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kov {
namespace {

using namespace std::chrono_literals;

// A decoder that turns every call of 8 or more bytes into a 16 x 16 picture, consuming the
// whole sample, and counts its calls in `calls` (when given).
class FakeCodec : public I_A_Codec {
public:
    explicit FakeCodec(std::atomic<int>* calls = nullptr) : calls_(calls) {}
    bool open_codec(bool) override { return opened_ = true; }
    bool decode_frame(DecodeCall* c) override {
        if (!opened_ || !c || c->size < 8) return false;
        if (calls_) ++*calls_;
        for (int i = 0; i < 3; ++i) {
            c->planes[i] = plane_;
            c->strides[i] = i ? 8 : 16;
        }
        c->width = c->height = 16;
        c->got_picture = 1;
        c->consumed = c->size;
        return true;
    }
    bool close_codec() override { opened_ = false; return true; }

private:
    std::atomic<int>* calls_;
    bool opened_ = false;
    uint8_t plane_[16 * 16] = {};
};

// Records the presented pictures; wait_for() blocks (bounded) until n have arrived.
struct Presented {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int64_t> timestamps;
    std::function<void(const FrameInfo&)> hook;

    static void callback(const FrameInfo& f, void* ctx) {
        auto* self = static_cast<Presented*>(ctx);
        if (self->hook) self->hook(f);
        std::lock_guard<std::mutex> g(self->m);
        self->timestamps.push_back(f.timestamp);
        self->cv.notify_all();
    }
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, test::kHangLimit, [&] { return timestamps.size() >= n; });
    }
    std::vector<int64_t> get() {
        std::lock_guard<std::mutex> g(m);
        return timestamps;
    }
};

std::unique_ptr<MediaSample> sample(int64_t ts, bool key, uint32_t size = 64, int fr = 30) {
    auto s = std::make_unique<MediaSample>();
    s->payload.allocate(size);
    std::memset(s->payload.data(), 0x11, size);
    s->payload_size = size;
    s->timestamp = ts;
    s->key_frame = key ? 1 : 0;
    s->frame_rate = fr;
    s->chunk_position = 1000 + ts;
    s->info_position = 0;
    s->info_position_copy = 0;
    return s;
}

struct Fixture : ::testing::Test {
    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<int32_t> state{0};
    std::atomic<uint8_t> enable_audio{0};
    std::atomic<int> calls{0};
    Presented presented;
    c_ruza_media_transform t;

    Fixture() {
        t.set_render_callback(&Presented::callback, &presented);
        t.set_codec_factory([this] { return std::make_unique<FakeCodec>(&calls); });
    }
    void start(int32_t s) {
        state = s;
        t.start(&clock, &clock_started, &state, &enable_audio);
    }
};

}  // namespace
}  // namespace kov
