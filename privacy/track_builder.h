#pragma once
// Finding and following over a run of pictures: detection every few pictures, a follower for
// every track in between, each detection joined to the track it overlaps, and every track held
// for a few pictures before its first and after its last box, so that a picture the detector
// missed leaves nothing readable.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "privacy/box_follower.h"
#include "privacy/detector.h"
#include "privacy/picture_source.h"

namespace kov::privacy {

class DetectionPool;

struct BuildOptions {
    int detect_every = 5;       // pictures between detections (see finds_every())
    int follow_every = 1;       // pictures between the followers' steps (see follows_every())
    int hold = 6;               // pictures held before the first and after the last box
    int max_misses = 2;         // detections in a row that may miss a followed track
    int min_hits = 2;           // detections a track needs to be kept
    double join_overlap = 0.2;  // a detection this close to a track belongs to it
    FollowMethod method = FollowMethod::Kcf;
    int threads = 0;            // finding threads (0: finding_threads())
};

using DetectorSet = std::vector<std::unique_ptr<IDetector>>;

class TrackBuilder {
public:
    TrackBuilder(std::vector<std::unique_ptr<IDetector>> detectors, BuildOptions options,
                 int first_id = 1);
    ~TrackBuilder();

    // Whether the picture is one to find on (every detect_every-th from the first added).
    bool finds_on(int64_t picture) const;
    // The next picture, in order (indices increasing by one). With `found` (finds made
    // elsewhere) the picture is one found on, for the kinds `looked` (null: every kind);
    // without, the builder's detectors (if any) run on the pictures to find on.
    void add(int64_t picture, const cv::Mat& luma, const std::vector<Detection>* found = nullptr,
             const std::vector<TrackKind>* looked = nullptr);
    // A kind looked for on every n-th find only (see IDetector::finds_apart()).
    void set_finds_apart(TrackKind kind, int n);
    // Ends every track and returns them (held within [begin, end) pictures).
    std::vector<Track> finish(int64_t begin, int64_t end);

    // Pictures before this one are settled: no picture added later can change their boxes (a
    // track is confirmed, followed back to a find or dropped within a few finds, and held a
    // few pictures before its first box). -1 before anything was added.
    int64_t settled_before() const;
    // The boxes a settled picture will have once finish(begin, end) is called, in the order
    // of the tracks' ids.
    std::vector<Box> settled_boxes(int64_t picture, int64_t begin, int64_t end) const;

private:
    struct Active;
    void close(Active& a);
    // Pictures between two finds that look for the kind.
    int64_t every(TrackKind kind) const;
    std::vector<std::pair<TrackKind, int>> apart_;
    std::vector<std::unique_ptr<IDetector>> detectors_;
    BuildOptions options_;
    int next_id_;
    int64_t first_picture_ = -1;
    int64_t last_picture_ = -1;
    std::vector<std::unique_ptr<Active>> active_;
    std::vector<Track> done_;
    std::vector<int64_t> unfollowed_;  // pictures added since the followers' last step
};

// Reads pictures [begin, end) of the source and builds their tracks. `progress` (done, total)
// may be empty; a stop returns what was found so far.
std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               std::vector<std::unique_ptr<IDetector>> detectors,
                               const BuildOptions& options, const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error);
// The same with one thread per detector set finding on the pictures to find on, while this
// thread reads the pictures and follows the tracks between: the tracks are the same as with
// one set. `added` (may be empty) sees the builder after each picture it took.
std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               std::vector<DetectorSet> workers, const BuildOptions& options,
                               const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error,
                               const std::function<void(const TrackBuilder&)>& added = {});
// The same on a pool made by the caller (one pool for the records of a clip in turn).
std::vector<Track> find_tracks(IPictureSource& source, int64_t begin, int64_t end,
                               DetectionPool& pool, const BuildOptions& options,
                               const std::atomic<bool>* stop,
                               const std::function<void(int64_t, int64_t)>& progress,
                               std::string* error,
                               const std::function<void(const TrackBuilder&)>& added = {});
// How many finding threads to use: four, fewer on a smaller machine.
int finding_threads();
// Pictures between finds for three finds a second at the record's frame rate (`picture_ms`
// a picture's duration): 10 at 30 pictures a second, 3 at 10. A track is followed between.
int finds_every(double picture_ms);
// Pictures between the followers' steps at the record's frame rate: 2 at 25 pictures a second
// or more (a step still no longer than the 100 ms they hold over at 10), else 1. A picture
// between two steps gets the box covering both of its neighbours'.
int follows_every(double picture_ms);

// Every track given a box at each picture from its first to its last held one: the held
// pictures added on both sides (within [begin, end)).
void hold_track(Track* track, int hold, int64_t begin, int64_t end);

}  // namespace kov::privacy
