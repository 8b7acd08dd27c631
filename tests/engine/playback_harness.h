#pragma once
// Helpers for the playback tests: a thread-safe log of presented pictures and bounded waits.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "tests/support/hang_limit.h"

namespace kov::test {

struct Picture {
    int64_t timestamp;
    int64_t chunk_position;
    int64_t info_position;
    int32_t width, height;
};

class PictureLog {
public:
    static void callback(const FrameInfo& f, void* ctx) {
        auto* self = static_cast<PictureLog*>(ctx);
        std::lock_guard<std::mutex> g(self->m_);
        self->pictures_.push_back({f.timestamp, f.chunk_position, f.info_position, f.width, f.height});
        self->cv_.notify_all();
    }
    // Waits (at most `limit`, a bound against hanging, not a timing check) until `pred` holds.
    bool wait_until(const std::function<bool(const std::vector<Picture>&)>& pred,
                    std::chrono::milliseconds limit = kHangLimit) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, limit, [&] { return pred(pictures_); });
    }
    bool wait_count(size_t n) {
        return wait_until([n](const std::vector<Picture>& p) { return p.size() >= n; });
    }
    std::vector<Picture> get() {
        std::lock_guard<std::mutex> g(m_);
        return pictures_;
    }
    size_t size() {
        std::lock_guard<std::mutex> g(m_);
        return pictures_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> g(m_);
        pictures_.clear();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Picture> pictures_;
};

// Polls `pred` every 5 ms, at most `limit`.
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds limit = kHangLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kov::test
