#pragma once
// Whether a position is a fix. A damaged GPS sentence can parse to "inf", "nan" or a latitude of
// 100 (the parser takes the figures as they stand); nothing may put such a position on a map or
// into an export.

namespace kov {

// Finite, latitude within +-90 and longitude within +-180, and not the no-position marker
// (-9, -9). 0/0, the values before any GPS sentence and those of empty RMC fields, is a fix
// unless `zero_is_fix` is false (for exports that must not hold a made-up point).
bool is_position_fix(double latitude, double longitude, bool zero_is_fix = true);

}  // namespace kov
