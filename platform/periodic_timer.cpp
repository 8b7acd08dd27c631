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
};

PeriodicTimer::~PeriodicTimer() {
    stop();
    // Only left joinable when destroyed from inside its own tick; the thread owns its state.
    if (thread_.joinable()) thread_.detach();
}

bool PeriodicTimer::start(unsigned period_ms, std::function<void()> tick) {
    if (running_.load() || period_ms == 0 || !tick) return false;
    join_finished();
    auto s = std::make_shared<State>();
    s->period = std::chrono::milliseconds(period_ms);
    s->tick = std::move(tick);
    state_ = s;
    running_.store(true);
    thread_ = std::thread(run_ticks, std::move(s));
    return true;
}

void PeriodicTimer::stop() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stop = true;
    }
    state_->cv.notify_all();
    running_.store(false);
    state_.reset();
    join_finished();
}

bool PeriodicTimer::running() const { return running_.load(); }

void PeriodicTimer::join_finished() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // our own tick stopped us: the thread ends when the tick returns
    else
        thread_.join();
}

void PeriodicTimer::run_ticks(std::shared_ptr<State> s) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now() + s->period;
    std::unique_lock<std::mutex> lock(s->mutex);
    for (;;) {
        if (s->cv.wait_until(lock, next, [&] { return s->stop; })) return;
        lock.unlock();
        s->tick();
        lock.lock();
        next += s->period;
        // After a stall, drop the missed ticks instead of firing them in a burst; keep the phase.
        const auto now = clock::now();
        if (next < now) next += s->period * ((now - next) / s->period + 1);
    }
}

}  // namespace kov
