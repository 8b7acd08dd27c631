/*
 * Implements the default pacing clock on std::chrono::steady_clock and the thread's own sleep,
 * shared through one function-local static instance.
 */
#include "engine/pacing_time.h"

#include <thread>

namespace kov {

namespace {

class SteadyPacingTime final : public PacingTime {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(duration d) override { std::this_thread::sleep_for(d); }
};

}  // namespace

PacingTime& steady_pacing_time() {
    static SteadyPacingTime t;
    return t;
}

}  // namespace kov
