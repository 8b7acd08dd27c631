#pragma once
// A periodic timer: one thread calls the tick every period, scheduled on the steady clock
// (each tick is due at start + n x period, so lateness does not accumulate).
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kov {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts ticking; the first tick comes one period after the start. False when already
    // running, when the period is 0 or the tick is empty.
    bool start(unsigned period_ms, std::function<void()> tick);
    // Stops ticking. From any other thread it waits until a running tick has returned, so no tick
    // runs once it returns. From inside the tick it only asks the thread to end after this tick;
    // a later stop() or the destructor on another thread then waits for that tick. Idempotent.
    void stop();
    bool running() const;

    struct State;  // shared by the owner and its thread

private:
    static void run_ticks(std::shared_ptr<State> s);
    void join_finished();

    std::shared_ptr<State> state_;  // shared with the thread, so it may outlive a self-stop
    std::thread thread_;
    std::thread retired_;  // a thread whose tick restarted the timer; joined later
    std::atomic<bool> running_{false};
};

}  // namespace kov
