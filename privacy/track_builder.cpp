#include "privacy/track_builder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <thread>

#include "privacy/detection_pool.h"

namespace kov::privacy {

struct TrackBuilder::Active {
    Track track;
    BoxFollower follower;
    int hits = 0;
    int misses = 0;
    int64_t last_hit = 0;  // picture of the last detection joined to it
    std::vector<TrackBox> found;  // the finds joined to it
    bool sure = false;            // one of them from a finder that is sure of one find
};

namespace {

// The box joined with the straight line between two finds, at a picture between them.
Box joined_with_line(const Box& box, const TrackBox& from, const TrackBox& to, int64_t picture) {
    const double t = double(picture - from.picture) / double(to.picture - from.picture);
    auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
    const Box line{mix(from.box.x, to.box.x), mix(from.box.y, to.box.y), mix(from.box.w, to.box.w),
                   mix(from.box.h, to.box.h)};
    const int x0 = std::min(box.x, line.x), y0 = std::min(box.y, line.y);
    const int x1 = std::max(box.x + box.w, line.x + line.w);
    const int y1 = std::max(box.y + box.h, line.y + line.h);
    return Box{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

TrackBuilder::TrackBuilder(std::vector<std::unique_ptr<IDetector>> detectors,
                           BuildOptions options, int first_id)
    : detectors_(std::move(detectors)), options_(options), next_id_(first_id) {}

// Defined here because Active is complete only in this file, and destroying the owned tracks needs
// it whole.
TrackBuilder::~TrackBuilder() = default;

void TrackBuilder::close(Active& a) {
    if (a.hits < options_.min_hits && !a.sure) return;
    // Boxes the follower gave after the last detection were never confirmed; up to one
    // detection interval of them stays (the thing may still be there).
    const int64_t keep_until = a.last_hit + every(a.track.kind);
    auto& b = a.track.boxes;
    b.erase(std::remove_if(b.begin(), b.end(),
                           [&](const TrackBox& x) { return x.picture > keep_until; }),
            b.end());
    // Between two finds the follower may lag behind something small and fast, or lose it
    // and hold the last box: the straight line between the finds is hidden too.
    for (size_t h = 1; h < a.found.size(); ++h) {
        const TrackBox& from = a.found[h - 1];
        const TrackBox& to = a.found[h];
        for (TrackBox& x : b) {
            if (x.picture <= from.picture || x.picture >= to.picture) continue;
            x.box = joined_with_line(x.box, from, to, x.picture);
        }
    }
    done_.push_back(std::move(a.track));
}

void TrackBuilder::set_finds_apart(TrackKind kind, int n) {
    for (auto& [k, apart] : apart_)
        if (k == kind) {
            apart = std::max(apart, n);
            return;
        }
    apart_.push_back({kind, std::max(1, n)});
}

int64_t TrackBuilder::every(TrackKind kind) const {
    int n = 1;
    for (const auto& [k, apart] : apart_)
        if (k == kind) n = apart;
    return int64_t(std::max(1, options_.detect_every)) * n;
}

bool TrackBuilder::finds_on(int64_t picture) const {
    const int64_t first = first_picture_ < 0 ? picture : first_picture_;
    return (picture - first) % std::max(1, options_.detect_every) == 0;
}

void TrackBuilder::add(int64_t picture, const cv::Mat& luma, const std::vector<Detection>* given,
                       const std::vector<TrackKind>* looked) {
    // Finds given from elsewhere decide alone; else the builder's own detectors run on every
    // detect_every-th picture.
    const bool detect = given || (!detectors_.empty() && finds_on(picture));
    if (first_picture_ < 0) first_picture_ = picture;
    last_picture_ = picture;

    // Between two steps of the followers: the picture's boxes come with the next step.
    const int follow_every = std::max(1, options_.follow_every);
    if (!detect && follow_every > 1 && (picture - first_picture_) % follow_every != 0) {
        unfollowed_.push_back(picture);
        return;
    }

    // Follow every track onto this picture.
    const FollowPicture shared(luma);
    std::vector<bool> followed(active_.size(), false);
    std::vector<Box> boxes(active_.size());
    for (size_t i = 0; i < active_.size(); ++i)
        followed[i] = active_[i]->follower.step(shared, &boxes[i]);

    if (detect) {
        std::vector<Detection> found;
        if (given) {
            found = *given;
        } else {
            for (auto& d : detectors_) {
                std::vector<Detection> f = d->detect(luma);
                found.insert(found.end(), f.begin(), f.end());
            }
        }
        std::vector<bool> used(found.size(), false);
        for (size_t i = 0; i < active_.size(); ++i) {
            Active& a = *active_[i];
            // Not looked for here: followed as between finds.
            if (looked && std::find(looked->begin(), looked->end(), a.track.kind) == looked->end()) continue;
            const Box ref = followed[i] ? boxes[i] : a.track.boxes.back().box;
            int best = -1;
            double best_overlap = options_.join_overlap;
            for (size_t j = 0; j < found.size(); ++j) {
                if (used[j] || found[j].kind != a.track.kind) continue;
                const cv::Rect& r = found[j].box;
                const double o = overlap(ref, Box{r.x, r.y, r.width, r.height});
                if (o >= best_overlap) {
                    best_overlap = o;
                    best = int(j);
                }
            }
            // A small thing moving fast may leave its last box behind between finds, and
            // the follower may lose it: a find of about its size close by is the same thing.
            if (best < 0) {
                double best_distance = 1e30;
                for (size_t j = 0; j < found.size(); ++j) {
                    if (used[j] || found[j].kind != a.track.kind) continue;
                    const cv::Rect& r = found[j].box;
                    const double size = std::max(ref.w, ref.h);
                    const double ratio = double(r.width) / std::max(1, ref.w);
                    const double dx = (r.x + r.width / 2.0) - (ref.x + ref.w / 2.0);
                    const double dy = (r.y + r.height / 2.0) - (ref.y + ref.h / 2.0);
                    const double distance = std::hypot(dx, dy);
                    if (ratio > 0.6 && ratio < 1.6 && distance < 2.0 * size && distance < best_distance) {
                        best_distance = distance;
                        best = int(j);
                    }
                }
            }
            if (best >= 0) {
                used[size_t(best)] = true;
                const cv::Rect& r = found[size_t(best)].box;
                boxes[i] = Box{r.x, r.y, r.width, r.height};
                followed[i] = true;
                a.follower.start(shared, boxes[i]);
                ++a.hits;
                a.misses = 0;
                a.last_hit = picture;
                a.found.push_back({picture, boxes[i]});
                a.sure = a.sure || found[size_t(best)].sure;
            } else {
                ++a.misses;
                if (a.misses > options_.max_misses) followed[i] = false;
            }
        }
        for (size_t j = 0; j < found.size(); ++j) {
            if (used[j]) continue;
            auto a = std::make_unique<Active>(Active{{}, BoxFollower(options_.method), 1, 0, picture, {}, false});
            a->track.id = next_id_++;
            a->track.kind = found[j].kind;
            const cv::Rect& r = found[j].box;
            const Box b{r.x, r.y, r.width, r.height};
            a->follower.start(shared, b);
            a->track.boxes.push_back({picture, b});
            a->found.push_back({picture, b});
            a->sure = found[j].sure;
            active_.push_back(std::move(a));
            followed.push_back(false);  // already has its box
            boxes.emplace_back();
        }
    }

    std::vector<std::unique_ptr<Active>> still;
    for (size_t i = 0; i < active_.size(); ++i) {
        Active& a = *active_[i];
        if (a.track.boxes.back().picture == picture) {
            still.push_back(std::move(active_[i]));
        } else if (followed[i]) {
            // The pictures since the last step: wherever the thing was between, it lay in
            // the box covering both steps' boxes.
            const Box before = a.track.boxes.back().box, now = boxes[i];
            const int x0 = std::min(before.x, now.x), y0 = std::min(before.y, now.y);
            const Box both{x0, y0, std::max(before.x + before.w, now.x + now.w) - x0,
                           std::max(before.y + before.h, now.y + now.h) - y0};
            for (int64_t u : unfollowed_)
                if (u > a.track.boxes.back().picture) a.track.boxes.push_back({u, both});
            a.track.boxes.push_back({picture, boxes[i]});
            still.push_back(std::move(active_[i]));
        } else {
            close(a);
        }
    }
    active_ = std::move(still);
    unfollowed_.clear();
}

std::vector<Track> TrackBuilder::finish(int64_t begin, int64_t end) {
    for (auto& a : active_) close(*a);
    active_.clear();
    // Closed tracks are in the order they ended, hence the sort by id below, which is the order
    // they were opened.
    std::vector<Track> out = std::move(done_);
    done_.clear();
    for (Track& t : out) hold_track(&t, options_.hold, begin, end);
    std::sort(out.begin(), out.end(), [](const Track& a, const Track& b) { return a.id < b.id; });
    return out;
}

int64_t TrackBuilder::settled_before() const {
    if (last_picture_ < 0) return -1;
    // A track found later is held `hold` pictures before its first box; the pictures since the
    // followers' last step get their boxes with the next.
    int64_t before = last_picture_ + 1 - options_.hold;
    if (!unfollowed_.empty()) before = std::min(before, unfollowed_.front());
    for (const auto& a : active_) {
        if (a->hits >= options_.min_hits || a->sure)
            // Kept: its boxes up to its last find stay; those after may be joined to the
            // next find's or dropped.
            before = std::min(before, a->last_hit + 1);
        else
            // May be dropped with every box it has.
            before = std::min(before, a->track.boxes.front().picture - options_.hold);
    }
    return std::max(first_picture_, before);
}

namespace {

// The track's box at the picture with the hold before its first and after its last box.
const Box* held_box(const Track& t, int64_t picture, int hold, int64_t begin, int64_t end) {
    if (t.boxes.empty()) return nullptr;
    const TrackBox& first = t.boxes.front();
    const TrackBox& last = t.boxes.back();
    if (picture < first.picture)
        return picture >= first.picture - hold && picture >= begin ? &first.box : nullptr;
    if (picture > last.picture) return picture <= last.picture + hold && picture < end ? &last.box : nullptr;
    const TrackBox* b = t.at(picture);
    return b ? &b->box : nullptr;
}

}  // namespace

std::vector<Box> TrackBuilder::settled_boxes(int64_t picture, int64_t begin, int64_t end) const {
    // (id, box): closed tracks as finish() leaves them, open ones as closing them now would.
    std::vector<std::pair<int, Box>> found;
    for (const Track& t : done_)
        if (const Box* b = held_box(t, picture, options_.hold, begin, end)) found.push_back({t.id, *b});
    for (const auto& a : active_) {
        if (a->hits < options_.min_hits && !a->sure) continue;
        if (picture > a->last_hit + every(a->track.kind)) continue;
        const Box* b = held_box(a->track, picture, options_.hold, begin, end);
        if (!b) continue;
        Box box = *b;
        for (size_t h = 1; h < a->found.size(); ++h) {
            const TrackBox& from = a->found[h - 1];
            const TrackBox& to = a->found[h];
            if (picture <= from.picture || picture >= to.picture) continue;
            box = joined_with_line(box, from, to, picture);
        }
        found.push_back({a->track.id, box});
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Box> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

// Repeats the first box up to `hold` pictures earlier and the last one as many later, within begin
// and end (end excluded). With hold 3, boxes on 10 to 20 and a range of 9 to 22, it adds 9 and 21.
// Gaps inside the track are left.
void hold_track(Track* t, int hold, int64_t begin, int64_t end) {
    if (t->boxes.empty()) return;
    t->sort();
    // Copies, because the insertion below can move the boxes in memory.
    const TrackBox first = t->boxes.front(), last = t->boxes.back();
    std::vector<TrackBox> before;
    for (int64_t p = std::max(begin, first.picture - hold); p < first.picture; ++p)
        before.push_back({p, first.box});
    t->boxes.insert(t->boxes.begin(), before.begin(), before.end());
    for (int64_t p = last.picture + 1; p <= last.picture + hold && p < end; ++p)
        t->boxes.push_back({p, last.box});
}

std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               std::vector<std::unique_ptr<IDetector>> detectors,
                               const BuildOptions& options, const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error) {
    std::vector<DetectorSet> one;
    one.push_back(std::move(detectors));
    return find_tracks(source, begin, end, std::move(one), options, stop, progress, error);
}

int finds_every(double picture_ms) {
    constexpr double kFindsPerSecond = 3;
    if (!(picture_ms > 0)) return 5;
    return std::max(1, int(std::lround(1000.0 / picture_ms / kFindsPerSecond)));
}

int follows_every(double picture_ms) {
    return picture_ms > 0 && picture_ms <= 40 ? 2 : 1;
}

int finding_threads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               std::vector<DetectorSet> workers, const BuildOptions& options,
                               const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error,
                               const std::function<void(const TrackBuilder&)>& added) {
    DetectionPool pool(std::move(workers));
    return find_tracks(source, begin, end, pool, options, stop, progress, error, added);
}

std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               DetectionPool& pool, const BuildOptions& options,
                               const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error,
                               const std::function<void(const TrackBuilder&)>& added) {
    begin = std::max<int64_t>(0, begin);
    end = std::min(end, source.count());
    TrackBuilder builder({}, options);
    for (const auto& [kind, apart] : pool.finds_apart()) builder.set_finds_apart(kind, apart);
    const size_t threads = std::max<size_t>(1, pool.threads());
    // Pictures read but not yet followed onto, each with its finds when it is one to find on.
    // Reading runs ahead by twice as many finds as there are threads, so that they all have
    // work while this thread follows.
    struct Pending {
        int64_t picture;
        cv::Mat luma;
        bool find;
        DetectionPool::Finds found;
    };
    std::deque<Pending> pending;
    size_t finds_pending = 0;
    int64_t first = -1;
    auto follow_oldest = [&] {
        Pending& p = pending.front();
        if (p.find) {
            const std::vector<Detection> found = p.found.get();
            builder.add(p.picture, p.luma, &found, &p.found.kinds());
            --finds_pending;
        } else {
            builder.add(p.picture, p.luma, nullptr);
        }
        if (progress) progress(p.picture - begin + 1, end - begin);
        if (added) added(builder);
        pending.pop_front();
    };
    cv::Mat luma;
    const int every = std::max(1, options.detect_every);
    for (int64_t p = begin; p < end; ++p) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        if (!source.luma(p, &luma)) {
            if (error) *error = "picture " + std::to_string(p) + " cannot be decoded";
            continue;  // a damaged picture: the tracks are held over it
        }
        // Every `every`-th picture from the first read (a damaged one is not found on).
        if (first < 0) first = p;
        const bool find = (p - first) % every == 0;
        Pending item{p, luma.clone(), find, {}};
        if (find) {
            item.found = pool.submit(item.luma, (p - first) / every);
            ++finds_pending;
        }
        pending.push_back(std::move(item));
        const size_t ahead = 2 * threads;
        while (finds_pending > ahead || (finds_pending == ahead && !pending.front().find))
            follow_oldest();
    }
    if (!(stop && stop->load(std::memory_order_relaxed)))
        while (!pending.empty()) follow_oldest();
    return builder.finish(begin, end);
}

}  // namespace kov::privacy
