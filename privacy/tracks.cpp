/*
 * Lookups on tracks and the box geometry they need. Track::at is a binary search, so Track::sort
 * must have run after boxes were added out of order. Track ids are searched linearly and need no
 * order.
 */
#include "privacy/tracks.h"

#include <algorithm>

namespace kov::privacy {

const char* kind_name(TrackKind kind) {
    switch (kind) {
    case TrackKind::Face: return "face";
    case TrackKind::Plate: return "plate";
    case TrackKind::Manual: return "manual";
    }
    return "manual";
}

void Track::sort() {
    // Stable, so boxes at the same picture keep the order they were added in.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const TrackBox& a, const TrackBox& b) { return a.picture < b.picture; });
}

const TrackBox* Track::at(int64_t picture) const {
    const auto it = std::lower_bound(
        boxes.begin(), boxes.end(), picture,
        [](const TrackBox& b, int64_t p) { return b.picture < p; });
    return it != boxes.end() && it->picture == picture ? &*it : nullptr;
}

const Track* TrackSet::find(int id) const {
    for (const Track& t : tracks)
        if (t.id == id) return &t;
    return nullptr;
}

Track* TrackSet::find(int id) {
    for (Track& t : tracks)
        if (t.id == id) return &t;
    return nullptr;
}

// Counting removed tracks keeps their ids from being given out again. An empty set starts at 1.
int TrackSet::next_id() const {
    int id = 0;
    for (const Track& t : tracks) id = std::max(id, t.id);
    for (const Track& t : removed) id = std::max(id, t.id);
    return id + 1;
}

// Two 10 by 10 boxes shifted by 5 in x share 50 of 150 pixels, giving 1/3. Boxes that only touch
// give 0, and that early return also keeps two empty boxes from dividing by zero.
double overlap(const Box& a, const Box& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return 0;
    const double inter = double(x1 - x0) * (y1 - y0);
    return inter / (double(a.w) * a.h + double(b.w) * b.h - inter);
}

Box clipped(const Box& b, int width, int height) {
    const int x0 = std::clamp(b.x, 0, width), y0 = std::clamp(b.y, 0, height);
    // The far edge is clamped by itself, so x -5 with w 20 becomes x 0 with w 15, and a box wholly
    // outside ends with no width or height.
    const int x1 = std::clamp(b.x + b.w, 0, width), y1 = std::clamp(b.y + b.h, 0, height);
    return Box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Box enlarged(const Box& b, double margin, int width, int height) {
    // Rounded to the nearest pixel per side: w 40 with margin 0.25 gives 10 on each side, so 60
    // before clipping.
    const int mx = int(b.w * margin + 0.5), my = int(b.h * margin + 0.5);
    return clipped(Box{b.x - mx, b.y - my, b.w + 2 * mx, b.h + 2 * my}, width, height);
}

BoxesByPicture boxes_by_picture(const std::vector<Track>& tracks) {
    BoxesByPicture out;
    for (const Track& t : tracks)
        for (const TrackBox& b : t.boxes) out[b.picture].push_back(b.box);
    return out;
}

}  // namespace kov::privacy
