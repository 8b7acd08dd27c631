#pragma once
// What the player is doing. A play mode asked of the player (IPlayer::play) is the state it
// enters. The numbers are those of the play log, kovtool's "play N" and its JSON lines.
#include <cstdint>
#include <iosfwd>
#include <optional>

namespace kov {

enum class PlayState : int32_t {
    Idle = 0,          // nothing loaded for playback (a preview, or closed)
    Paused = 1,
    Forward = 3,       // paced forward play
    Backward = 4,
    Last = 5,          // the last picture, paused on it
    First = 6,         // the first picture, paused on it
    StepForward = 7,   // one picture forward, paused on it
    StepBackward = 8,  // one picture back, paused on it
};

// The state's number, as logs and JSON carry it.
constexpr int32_t StateNumber(PlayState s) { return static_cast<int32_t>(s); }
// The state of a number; none for a number that names no state.
constexpr std::optional<PlayState> StateOfNumber(int64_t n) {
    switch (n) {
    case 0: case 1: case 3: case 4: case 5: case 6: case 7: case 8:
        return static_cast<PlayState>(n);
    default:
        return std::nullopt;
    }
}
// Its number, for test messages and logs.
std::ostream& operator<<(std::ostream& out, PlayState s);

// Paused on one picture: pause, first, last and the steps.
constexpr bool IsPausedState(PlayState s) {
    return s == PlayState::Paused || s == PlayState::Last || s == PlayState::First ||
           s == PlayState::StepForward || s == PlayState::StepBackward;
}

// Playing on by itself: forward or backward play.
constexpr bool IsPlayingState(PlayState s) {
    return s == PlayState::Forward || s == PlayState::Backward;
}

}  // namespace kov
