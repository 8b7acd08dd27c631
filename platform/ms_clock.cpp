/*
 * Cuts the steady clock's millisecond count to 32 bits, so readings wrap.
 */
#include "platform/ms_clock.h"

#include <chrono>

namespace kov {

uint32_t time_get_time() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace kov
