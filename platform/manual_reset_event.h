#pragma once
// An event that stays set until it is reset: every waiter passes while it is set.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kov {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initially_set = false) : set_(initially_set) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    // Sets the event and wakes every waiter.
    void set();
    void reset();
    // Blocks until the event is set.
    void wait();
    // True when the event was set within the timeout, false on timeout.
    bool wait_for(std::chrono::milliseconds timeout);
    bool is_set() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
};

}  // namespace kov
