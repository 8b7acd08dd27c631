#pragma once
// A track given with boxes at some pictures only, completed to a box at every picture where it
// is used: following the content from each given box (forward to the next given box, or until
// the content is lost, and backward from the first) when the track says "follow", else
// straight-line steps between its boxes; either way held a few pictures past both ends.
#include <atomic>
#include <cstdint>

#include "privacy/box_follower.h"
#include "privacy/picture_source.h"
#include "privacy/tracks.h"

namespace kov::privacy {

struct CompleteOptions {
    int hold = 6;               // pictures held past the first and last box
    int64_t max_follow = 900;   // pictures followed at most beyond a track's given boxes
    FollowMethod method = FollowMethod::Csrt;
};

// Straight-line steps between the given boxes (no pictures needed).
void interpolate_track(Track* track);

// Completes one track within [begin, end). `source` is needed only when the track follows
// (nullptr: straight-line steps instead). False with `error` when a picture cannot be read.
bool complete_track(Track* track, IPictureSource* source, int64_t begin, int64_t end,
                    const CompleteOptions& options, const std::atomic<bool>* stop = nullptr,
                    std::string* error = nullptr);

// Every track of the set.
bool complete_tracks(TrackSet* set, IPictureSource* source, int64_t begin, int64_t end,
                     const CompleteOptions& options, const std::atomic<bool>* stop = nullptr,
                     std::string* error = nullptr);

// True when every track has a box at every picture from its first to its last.
bool is_complete(const Track& track);

}  // namespace kov::privacy
