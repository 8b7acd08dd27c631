/*
 * Extrapolates the sound time from the last report by the steady clock. One mutex guards all the
 * state, so a reader sees a whole report. Reading changes state too: the value handed out becomes
 * the floor of the next read.
 */
#include "engine/sound_clock.h"

#include <algorithm>

namespace kov {

void SoundClock::report(int64_t timestamp, time_point at, int64_t until) {
    std::lock_guard<std::mutex> g(m_lock);
    // With a floor of 5000, a report of 4000 keeps the floor and one of 3999 drops it.
    if (m_have_floor && timestamp + kJumpMs < m_floor) m_have_floor = false;  // new timeline
    m_timestamp = timestamp;
    m_until = std::max(until, timestamp);
    m_at = at;
    m_live = true;
}

void SoundClock::hold() {
    std::lock_guard<std::mutex> g(m_lock);
    m_live = false;
}

void SoundClock::reset() {
    std::lock_guard<std::mutex> g(m_lock);
    m_live = false;
    m_have_floor = false;
    m_floor = 0;
}

bool SoundClock::read(time_point now, int64_t* out) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_live) return false;
    using namespace std::chrono;
    int64_t since = duration_cast<milliseconds>(now - m_at).count();
    // A report may name a moment just ahead (the end of what the device took last).
    since = std::clamp<int64_t>(since, -kMaxExtrapolationMs, kMaxExtrapolationMs);
    int64_t value = std::min(m_timestamp + since, m_until);
    if (m_have_floor) value = std::max(value, m_floor);
    m_floor = value;
    m_have_floor = true;
    if (out) *out = value;
    return true;
}

}  // namespace kov
