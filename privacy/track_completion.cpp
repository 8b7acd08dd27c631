/*
 * Fills a sparsely boxed track until it has a box at each picture it covers. complete_track sorts
 * the boxes and drops those outside the range, then either draws straight lines between them or
 * follows the content, backward from the first given box and forward from each one. Where
 * following gives out before the next given box, interpolate_track bridges the rest. Both ways end
 * in hold_track.
 */
#include "privacy/track_completion.h"

#include <algorithm>
#include <cmath>

#include "privacy/track_builder.h"

namespace kov::privacy {

namespace {

int lerp(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Follows from `from` over pictures from+dir ... until `until` (exclusive) or the content is
// lost; appends the boxes found.
bool follow(IPictureSource& source, const TrackBox& from, int64_t until, int dir,
            const CompleteOptions& o, const std::atomic<bool>* stop, std::vector<TrackBox>* out,
            std::string* error) {
    cv::Mat luma;
    // The follower starts from the content of this picture, so it is decoded although its box is
    // already known and is not appended again.
    if (!source.luma(from.picture, &luma)) {
        if (error) *error = "picture " + std::to_string(from.picture) + " cannot be decoded";
        return false;
    }
    BoxFollower follower(o.method);
    follower.start(luma, from.box);
    // The loop ends on equality alone, so `until` must lie ahead of the start in direction `dir`.
    for (int64_t p = from.picture + dir; p != until; p += dir) {
        // A stop counts as success: the boxes found so far stay, and complete_track bridges what
        // is left before the next given box.
        if (stopped(stop)) return true;
        if (!source.luma(p, &luma)) {
            if (error) *error = "picture " + std::to_string(p) + " cannot be decoded";
            return false;
        }
        Box b;
        if (!follower.step(luma, &b)) break;
        out->push_back({p, b});
    }
    return true;
}

}  // namespace

// Boxes at pictures 10 (x 100) and 14 (x 110) gain x 103, 105 and 108 at 11, 12 and 13, halves
// rounding away from zero. Nothing is added outside the given boxes.
void interpolate_track(Track* t) {
    t->sort();
    std::vector<TrackBox> out;
    for (size_t i = 0; i < t->boxes.size(); ++i) {
        out.push_back(t->boxes[i]);
        if (i + 1 == t->boxes.size()) break;
        const TrackBox& a = t->boxes[i];
        const TrackBox& b = t->boxes[i + 1];
        for (int64_t p = a.picture + 1; p < b.picture; ++p) {
            const double f = double(p - a.picture) / double(b.picture - a.picture);
            out.push_back({p, Box{lerp(a.box.x, b.box.x, f), lerp(a.box.y, b.box.y, f),
                                  lerp(a.box.w, b.box.w, f), lerp(a.box.h, b.box.h, f)}});
        }
    }
    t->boxes = std::move(out);
}

bool complete_track(Track* t, IPictureSource* source, int64_t begin, int64_t end,
                    const CompleteOptions& o, const std::atomic<bool>* stop, std::string* error) {
    t->sort();
    // Only boxes inside the range count.
    std::erase_if(t->boxes, [&](const TrackBox& b) { return b.picture < begin || b.picture >= end; });
    if (t->boxes.empty()) return true;
    if (!t->follow || !source) {
        interpolate_track(t);
        hold_track(t, o.hold, begin, end);
        return true;
    }
    const std::vector<TrackBox> given = t->boxes;
    std::vector<TrackBox> out;
    // Backward from the first given box.
    {
        std::vector<TrackBox> back;
        // Exclusive bound: with begin 0, a first box at 1000 and max_follow 900 it is 99, so 999
        // down to 100 are followed.
        const int64_t until = std::max(begin - 1, given.front().picture - o.max_follow - 1);
        if (!follow(*source, given.front(), until, -1, o, stop, &back, error)) return false;
        out.assign(back.rbegin(), back.rend());
    }
    for (size_t i = 0; i < given.size(); ++i) {
        out.push_back(given[i]);
        const bool last = i + 1 == given.size();
        const int64_t until = last ? std::min(end, given[i].picture + o.max_follow + 1)
                                   : given[i + 1].picture;
        // The next picture is already given or lies past the range, so no decoding is spent here.
        if (until == given[i].picture + 1) continue;
        std::vector<TrackBox> fwd;
        if (!follow(*source, given[i], until, +1, o, stop, &fwd, error)) return false;
        // Lost before the next given box: straight-line steps over the rest.
        if (!last && (fwd.empty() || fwd.back().picture + 1 < until)) {
            Track gap;
            gap.boxes.push_back(fwd.empty() ? given[i] : fwd.back());
            gap.boxes.push_back(given[i + 1]);
            interpolate_track(&gap);
            // Both ends are skipped: the first is already in `out` or `fwd`, the last is pushed by
            // the next round. Lost after 14 with a box given at 20, this adds 15 to 19.
            for (size_t k = 1; k + 1 < gap.boxes.size(); ++k) fwd.push_back(gap.boxes[k]);
        }
        out.insert(out.end(), fwd.begin(), fwd.end());
    }
    // Assigned only here, so a picture that cannot be read leaves the track with its given boxes.
    t->boxes = std::move(out);
    hold_track(t, o.hold, begin, end);
    return true;
}

bool complete_tracks(TrackSet* set, IPictureSource* source, int64_t begin, int64_t end,
                     const CompleteOptions& o, const std::atomic<bool>* stop, std::string* error) {
    for (Track& t : set->tracks)
        if (!complete_track(&t, source, begin, end, o, stop, error)) return false;
    return true;
}

// A track with no box or a single one counts as complete; a gap or a repeated picture does not.
bool is_complete(const Track& t) {
    for (size_t i = 1; i < t.boxes.size(); ++i)
        if (t.boxes[i].picture != t.boxes[i - 1].picture + 1) return false;
    return true;
}

}  // namespace kov::privacy
