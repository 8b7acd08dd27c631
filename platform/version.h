#pragma once
// The program's version, one for every program, output and the package.
#include "kov_version.h"

namespace kov {

inline constexpr const char* kProgramName = "KOV Manager";
inline constexpr const char* kProgramVersion = KOV_VERSION_TEXT;

}  // namespace kov
