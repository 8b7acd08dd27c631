/*
 * Blocks threads on a condition variable until a flag guarded by one mutex turns true.
 */
#include "platform/manual_reset_event.h"

namespace kov {

void ManualResetEvent::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    // Notified after the lock is released, so a woken thread need not wait for set() to give it
    // up.
    cv_.notify_all();
}

void ManualResetEvent::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

void ManualResetEvent::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return set_; });
}

bool ManualResetEvent::is_set() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

}  // namespace kov
