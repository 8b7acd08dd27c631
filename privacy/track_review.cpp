/*
 * Edits a set of tracks in memory, keeping removed ones in a second list that merge_found checks
 * new finds against. The constructor, replace and merge_found sort the boxes, because the lookups
 * by picture are binary searches. Edits that need following only set the flag; the completed track
 * comes back through replace.
 */
#include "privacy/track_review.h"

#include <algorithm>

namespace kov::privacy {

TrackReview::TrackReview(TrackSet set) : set_(std::move(set)) {
    for (Track& t : set_.tracks) t.sort();
}

bool TrackReview::remove(int id) {
    const auto it = std::find_if(set_.tracks.begin(), set_.tracks.end(),
                                 [&](const Track& t) { return t.id == id; });
    if (it == set_.tracks.end()) return false;
    // Moved out before the erase, which invalidates the iterator.
    set_.removed.push_back(std::move(*it));
    set_.tracks.erase(it);
    return true;
}

int TrackReview::add_box(int64_t picture, const Box& box) {
    Track t;
    t.id = set_.next_id();
    t.kind = TrackKind::Manual;
    t.follow = true;
    t.boxes.push_back({picture, box});
    set_.tracks.push_back(std::move(t));
    return set_.tracks.back().id;
}

bool TrackReview::set_box(int id, int64_t picture, const Box& box) {
    Track* t = set_.find(id);
    if (!t) return false;
    // Boxes at 5, 10 and 15 with a new one at 10 become 5 and 10. Dropping the old box at this
    // picture too keeps one box per picture, and the new one can go last without sorting.
    std::erase_if(t->boxes, [&](const TrackBox& b) { return b.picture >= picture; });
    t->boxes.push_back({picture, box});
    t->follow = true;
    return true;
}

void TrackReview::replace(const Track& track) {
    if (Track* t = set_.find(track.id)) {
        *t = track;
        t->sort();
    }
}

// Not symmetric: the share is of the pictures of `a`, so a short find inside a long track can
// reach 1 while the reverse stays small.
double shared_share(const Track& a, const Track& b, double min_overlap) {
    if (a.boxes.empty()) return 0;
    int shared = 0;
    for (const TrackBox& x : a.boxes)
        if (const TrackBox* y = b.at(x.picture); y && overlap(x.box, y->box) >= min_overlap) ++shared;
    return double(shared) / double(a.boxes.size());
}

int TrackReview::merge_found(std::vector<Track> found) {
    int added = 0;
    for (Track& f : found) {
        f.sort();
        bool known = false;
        for (const std::vector<Track>* list : {&set_.removed, &set_.tracks})
            for (const Track& k : *list)
                known = known || shared_share(f, k, 0.3) >= 0.5;
        if (known) continue;
        f.id = set_.next_id();
        // Later finds in the same call are compared with this one too, so duplicates among them
        // are left out.
        set_.tracks.push_back(std::move(f));
        ++added;
    }
    return added;
}

std::vector<int> TrackReview::tracks_at(int64_t picture) const {
    std::vector<int> ids;
    for (const Track& t : set_.tracks)
        if (t.at(picture)) ids.push_back(t.id);
    return ids;
}

int TrackReview::next(int id) const {
    int best = -1;
    for (const Track& t : set_.tracks)
        if (t.id > id && (best < 0 || t.id < best)) best = t.id;
    return best;
}

// A negative id starts from the end and gives the highest id, so stepping back can begin with
// nothing selected.
int TrackReview::previous(int id) const {
    int best = -1;
    for (const Track& t : set_.tracks)
        if ((id < 0 || t.id < id) && t.id > best) best = t.id;
    return best;
}

}  // namespace kov::privacy
