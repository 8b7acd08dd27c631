#pragma once
// Finding on several pictures at once: one thread per set of detectors (a detector is used
// by its own thread only), each taking the next queued job: one part of one picture for one
// detector of its set (see IDetector::parts(): a face pass and a plate pass of one picture,
// or rows of a face pass's tiles, run on several threads at once). Results
// come back in futures, so that the caller keeps the pictures' order. OpenCV's own threads are switched off for the
// process (its work then runs on the calling thread).
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "privacy/track_builder.h"

namespace kov::privacy {

// `count` sets of the detectors for the options (see make_detectors; the notes of the first).
bool make_detector_sets(const DetectorOptions& options, int count, std::vector<DetectorSet>* out,
                        std::string* error, std::vector<std::string>* notes = nullptr);

class DetectionPool {
public:
    explicit DetectionPool(std::vector<DetectorSet> sets);
    ~DetectionPool();  // finishes what is queued, joins
    DetectionPool(const DetectionPool&) = delete;
    DetectionPool& operator=(const DetectionPool&) = delete;

    // A picture's finds, one part per detector of a set.
    class Finds {
    public:
        // Waits for every part: the finds in the order of the set's detectors.
        std::vector<Detection> get();
        // The kinds looked for (the detectors that find on this one; see finds_apart()).
        const std::vector<TrackKind>& kinds() const { return kinds_; }

    private:
        friend class DetectionPool;
        struct Detector {
            std::vector<std::future<std::vector<Detection>>> parts;
            JoinParts join;
        };
        std::vector<Detector> detectors_;
        std::vector<TrackKind> kinds_;
        cv::Size size_;
    };

    size_t threads() const { return threads_.size(); }
    // Queues a copy of the picture for every detector of a set that looks on the `find`-th
    // find (counted from 0).
    Finds submit(const cv::Mat& luma, int64_t find);
    // The finds apart of each kind's detectors (see IDetector::finds_apart()).
    std::vector<std::pair<TrackKind, int>> finds_apart() const;

private:
    struct Job {
        cv::Mat luma;  // shared by the picture's jobs, read only
        size_t detector = 0;
        int part = 0;
        std::promise<std::vector<Detection>> result;
    };
    void run(DetectorSet* set);

    std::vector<DetectorSet> sets_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kov::privacy
