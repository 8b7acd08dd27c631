#include "platform/periodic_timer.h"

#include <condition_variable>
#include <mutex>

namespace kov {

struct PeriodicTimer::State {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::chrono::milliseconds period{0};
    std::function<void()> tick;
    const PeriodicTimer* owner = nullptr;  // compared only, never used from the thread
};

namespace {

// The timer whose tick runs on this thread, so that stop() from inside a tick can tell.
thread_local const PeriodicTimer* t_ticking = nullptr;
thread_local PeriodicTimer::State* t_state = nullptr;

}  // namespace

PeriodicTimer::~PeriodicTimer() {
    stop();
    // Destroyed by its own tick: the thread owns its state and ends after the tick.
    if (t_ticking == this) join_finished();
}

bool PeriodicTimer::start(unsigned period_ms, std::function<void()> tick) {
    if (running_.load() || period_ms == 0 || !tick) return false;
    if (t_ticking == this) {
        // Restarted from its own tick: this thread ends after the tick and is joined later.
        t_ticking = nullptr;
        t_state = nullptr;
        if (retired_.joinable()) retired_.join();
        retired_ = std::move(thread_);
    } else if (state_) {
        stop();  // join what is left of a run that stopped itself
    }
    auto s = std::make_shared<State>();
    s->period = std::chrono::milliseconds(period_ms);
    s->tick = std::move(tick);
    s->owner = this;
    // The thread takes this lock before its first tick, so a tick sees thread_ and state_ set.
    std::lock_guard<std::mutex> lock(s->mutex);
    state_ = s;
    running_.store(true);
    thread_ = std::thread(run_ticks, s);
    return true;
}

void PeriodicTimer::stop() {
    if (t_ticking == this) {
        // From our own tick: only ask the thread to end; the owner joins it later.
        std::lock_guard<std::mutex> lock(t_state->mutex);
        t_state->stop = true;
        running_.store(false);
        return;
    }
    if (!state_) {
        join_finished();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stop = true;
    }
    state_->cv.notify_all();
    running_.store(false);
    join_finished();
    state_.reset();
}

void PeriodicTimer::join_finished() {
    for (std::thread* t : {&thread_, &retired_}) {
        if (!t->joinable()) continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach();  // destroyed from its own tick: the thread ends after the tick
        else
            t->join();
    }
}

bool PeriodicTimer::running() const { return running_.load(); }

void PeriodicTimer::run_ticks(std::shared_ptr<State> s) {
    using clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(s->mutex);
    auto next = clock::now() + s->period;
    for (;;) {
        if (s->cv.wait_until(lock, next, [&] { return s->stop; })) return;
        lock.unlock();
        t_ticking = s->owner;
        t_state = s.get();
        s->tick();
        t_ticking = nullptr;
        t_state = nullptr;
        lock.lock();
        next += s->period;
        // After a stall, drop the missed ticks instead of firing them in a burst; keep the phase.
        const auto now = clock::now();
        if (next < now) next += s->period * ((now - next) / s->period + 1);
    }
}

}  // namespace kov
