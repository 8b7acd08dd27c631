/*
 * Tests for finite values come first because NaN makes both range comparisons false; one
 * coordinate alone equal to the marker or to zero still passes.
 */
#include "engine/gps_position.h"

#include <cmath>

#include "engine/record_format.h"

namespace kov {

bool is_position_fix(double latitude, double longitude, bool zero_is_fix) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
    if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180) return false;
    if (latitude == kNoPosition && longitude == kNoPosition) return false;
    if (!zero_is_fix && latitude == 0 && longitude == 0) return false;
    return true;
}

}  // namespace kov
