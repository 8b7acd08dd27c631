#pragma once
// The time of the sound being heard, for holding pictures to it. The audio output reports, at
// every feed, the timestamp at the device's played position and when the device was there;
// readers get that timestamp plus the time since, so the clock moves smoothly between the
// device's updates instead of in steps of a feed or a piece.
//
// Rules: the value never runs backward (a report a little behind what was read is jitter and
// is held), except for a jump of more than kJumpMs, which is a new timeline (a gap or a seek in
// the record); it never runs more than kMaxExtrapolationMs past the last report, nor past the
// end of the sound written so far; hold() (paused, muted, underrun) stops it until the next
// report; reset() starts afresh for a new run.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace kov {

class SoundClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    static constexpr int64_t kMaxExtrapolationMs = 100;
    static constexpr int64_t kJumpMs = 1000;

    // The device plays `timestamp` at `at` (which may lie a little ahead); the sound written
    // runs up to `until` (a timestamp).
    void report(int64_t timestamp, time_point at, int64_t until);
    void hold();
    void reset();

    // The interpolated sound time at `now`; false while there is none (no report since the
    // last reset or hold).
    bool read(time_point now, int64_t* out);

private:
    std::mutex m_lock;
    bool m_live = false;
    bool m_have_floor = false;
    int64_t m_timestamp = 0;
    int64_t m_until = 0;
    time_point m_at{};
    int64_t m_floor = 0;  // the highest value handed out since the last reset
};

}  // namespace kov
