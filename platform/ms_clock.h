#pragma once
// A millisecond clock for pacing: monotonic, wraps at 2^32 like the timer clock it replaces.
#include <cstdint>

namespace kov {

// Milliseconds on the steady clock; only differences between two readings mean anything.
uint32_t time_get_time();

}  // namespace kov
