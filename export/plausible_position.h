#pragma once
// Whether a GPS position can be a place on Earth. Kept here until the engine has its own check.
#include <cmath>

#include "engine/record_format.h"

namespace kov {

// False for positions that are not finite, lie outside +-90 / +-180 degrees, or are one of the
// markers the recorder and the parser use for "no position": -9/-9 and 0/0.
inline bool is_plausible_position(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    if (std::fabs(latitude) > 90.0 || std::fabs(longitude) > 180.0) return false;
    if (latitude == kNoPosition && longitude == kNoPosition) return false;
    if (latitude == 0.0 && longitude == 0.0) return false;
    return true;
}

}  // namespace kov
