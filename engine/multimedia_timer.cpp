#include "engine/multimedia_timer.h"

#include <mutex>
#include <unordered_map>

namespace kov {

namespace {

// Identifier -> running timer. Recursive: on_timer() runs under the lock and may stop its own
// timer.
struct Registry {
    std::recursive_mutex lock;
    std::unordered_map<uint32_t, CMultimediaTimer*> timers;
    uint32_t next_id = 1;
};

Registry& registry() {
    // Never destroyed: timers in static objects may stop after other statics are gone.
    static Registry* r = new Registry;
    return *r;
}

void dispatch(uint32_t id) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.timers.find(id);
    if (it != r.timers.end()) it->second->on_timer();
}

}  // namespace

bool CMultimediaTimer::start(unsigned period_ms) {
    if (running_.load() != 0 || period_ms == 0) return false;
    Registry& r = registry();
    uint32_t id;
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        id = r.next_id++;
        if (id == 0) id = r.next_id++;
        r.timers[id] = this;
    }
    if (!timer_) timer_ = std::make_unique<PeriodicTimer>();
    if (!timer_->start(period_ms, [id] { dispatch(id); })) {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        r.timers.erase(id);
        return false;
    }
    timer_id_.store(id);
    running_.store(1);
    return true;
}

bool CMultimediaTimer::stop() {
    if (running_.load() == 0) return true;
    Registry& r = registry();
    {
        // Waits for an on_timer() in progress on the timer thread; none is called after this.
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        r.timers.erase(timer_id_.load());
    }
    timer_->stop();
    timer_id_.store(0);
    running_.store(0);
    return true;
}

CMultimediaTimer::~CMultimediaTimer() { stop(); }

}  // namespace kov
