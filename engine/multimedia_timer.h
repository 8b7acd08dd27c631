#pragma once
// Periodic timers whose tick is a virtual on_timer() on the timer thread. A process-wide
// registry maps each running timer's identifier to its object; the tick looks the object up
// and calls on_timer() while holding the registry lock, so once stop() has returned no
// on_timer() runs or will run.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/periodic_timer.h"

namespace kov {

class CTimer {
public:
    virtual bool start(unsigned period_ms) = 0;
    virtual bool stop() = 0;
    virtual bool is_running() = 0;
    virtual void on_timer() = 0;
    virtual ~CTimer() = default;
};

// A class that overrides on_timer() must call stop() in its own destructor, before its members
// go: the base destructor's stop() comes too late for the derived part.
class CMultimediaTimer : public CTimer {
public:
    CMultimediaTimer() = default;
    CMultimediaTimer(const CMultimediaTimer&) = delete;
    CMultimediaTimer& operator=(const CMultimediaTimer&) = delete;

    // False when already running (or the period is 0).
    bool start(unsigned period_ms) override;
    // True at once when not running; otherwise unregisters (waiting for a running on_timer of
    // another thread) and ends the timer thread. May be called from on_timer() itself.
    bool stop() override;
    bool is_running() override { return running_.load() != 0; }
    void on_timer() override {}
    ~CMultimediaTimer() override;

    uint32_t timer_id() const { return timer_id_.load(); }

private:
    std::atomic<int32_t> running_{0};
    std::atomic<uint32_t> timer_id_{0};
    std::atomic<bool> stopped_in_tick_{false};
    std::unique_ptr<PeriodicTimer> timer_;
};

}  // namespace kov
