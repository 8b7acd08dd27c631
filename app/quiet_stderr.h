#pragma once
// What the program writes to stderr: its own messages ("kov-manager: ...") and Qt's critical
// ones. The browser engine of the map page and the sound library say a great deal at every
// start (their set-up, a sound card that is not there); that is kept for --verbose or
// KOV_VERBOSE=1. Silenced at the source — logging rules, the engine's log level, the sound
// library's error handler — never by closing stderr.

namespace kov {

// True when argv holds --verbose or KOV_VERBOSE is set to anything but 0 or empty.
bool VerboseRequested(int argc, char** argv);

// To be called first in main, before the application object exists.
void QuietLibraryOutput(bool verbose);

}  // namespace kov
