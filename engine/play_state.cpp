#include "engine/play_state.h"

#include <ostream>

namespace kov {

std::ostream& operator<<(std::ostream& out, PlayState s) { return out << StateNumber(s); }

}  // namespace kov
