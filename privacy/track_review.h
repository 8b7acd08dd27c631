#pragma once
// The user's changes to a record's tracks: remove a false track, add a box (a new track that is
// followed forward and backward from it), move or resize a box at any picture (the track is
// followed again from there), step through the tracks. Removed tracks are remembered, so that
// finding again does not bring them back.
#include <cstdint>
#include <vector>

#include "privacy/tracks.h"

namespace kov::privacy {

class TrackReview {
public:
    explicit TrackReview(TrackSet set = {});
    const TrackSet& set() const { return set_; }

    bool remove(int id);
    // A new manual track with one box at `picture`; returns its id.
    int add_box(int64_t picture, const Box& box);
    // The track's box at `picture` becomes `box`; the boxes after it are dropped and the track
    // follows again from there (complete it to see them).
    bool set_box(int id, int64_t picture, const Box& box);
    // Replaces a track with its completed form (same id).
    void replace(const Track& track);

    // Fresh finds joined in: any that overlaps a removed or a kept track over most of its
    // pictures is left out. Returns how many were added.
    int merge_found(std::vector<Track> found);

    // The tracks with a box at the picture (ids), and the id after / before `id` in id order
    // (-1 at the end) for stepping.
    std::vector<int> tracks_at(int64_t picture) const;
    int next(int id) const;
    int previous(int id) const;

private:
    TrackSet set_;
};

// Share of the pictures of `a` at which `b` has a box overlapping it by at least `min_overlap`.
double shared_share(const Track& a, const Track& b, double min_overlap);

}  // namespace kov::privacy
