#pragma once
// How long a test waits for an outcome before it calls it a hang. Long, because a loaded machine
// (CI runs every test at once, under sanitizers too) may take many times the usual; every wait
// ends as soon as its outcome is there, so a passing test never waits it out.
#include <chrono>

namespace kov::test {

inline constexpr std::chrono::seconds kHangLimit{60};

}  // namespace kov::test
