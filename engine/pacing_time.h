#pragma once
// The time the decode thread paces pictures by. The steady clock in the program; tests put a
// manual clock in its place, so that they count pictures against time that they control.
#include <chrono>

namespace kov {

class PacingTime {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;
    virtual ~PacingTime() = default;
    virtual time_point now() = 0;
    virtual void sleep_for(duration d) = 0;
};

// The steady clock; one shared instance.
PacingTime& steady_pacing_time();

}  // namespace kov
