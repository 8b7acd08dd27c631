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

// The timer whose on_timer() runs on this thread.
thread_local const CMultimediaTimer* t_dispatching = nullptr;

void dispatch(uint32_t id) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    auto it = r.timers.find(id);
    if (it == r.timers.end()) return;
    t_dispatching = it->second;
    it->second->on_timer();
    t_dispatching = nullptr;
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
    Registry& r = registry();
    if (running_.load() == 0) {
        // Stopped by its own on_timer(): make sure that call has returned before the owner
        // goes on to tear down what it uses.
        if (stopped_in_tick_.load() && t_dispatching != this) {
            std::lock_guard<std::recursive_mutex> guard(r.lock);
            stopped_in_tick_.store(false);
        }
        return true;
    }
    if (t_dispatching == this) stopped_in_tick_.store(true);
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
