#include "privacy/detection_pool.h"

#include <opencv2/core/utility.hpp>

namespace kov::privacy {

bool make_detector_sets(const DetectorOptions& options, int count, std::vector<DetectorSet>* out,
                        std::string* error, std::vector<std::string>* notes) {
    // Loading and setting up the models takes a while each: the sets are made at once.
    const size_t n = size_t(std::max(1, count));
    std::vector<DetectorSet> sets(n);
    std::vector<std::string> errors(n);
    std::vector<char> made(n, 0);
    {
        std::vector<std::thread> makers;
        for (size_t i = 1; i < n; ++i)
            makers.emplace_back([&, i] { made[i] = make_detectors(options, &sets[i], &errors[i]); });
        made[0] = make_detectors(options, &sets[0], &errors[0], notes);
        for (std::thread& t : makers) t.join();
    }
    out->clear();
    for (size_t i = 0; i < n; ++i) {
        if (!made[i]) {
            *error = errors[i];
            return false;
        }
        out->push_back(std::move(sets[i]));
    }
    return true;
}

DetectionPool::DetectionPool(std::vector<DetectorSet> sets) : sets_(std::move(sets)) {
    // OpenCV's own pool would lend every core to one worker at a time beside the others:
    // finding uses the pool's threads and no more.
    cv::setNumThreads(0);
    threads_.reserve(sets_.size());
    for (DetectorSet& s : sets_) threads_.emplace_back([this, &s] { run(&s); });
}

DetectionPool::~DetectionPool() {
    {
        std::lock_guard lock(m_);
        closing_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::vector<Detection> DetectionPool::Finds::get() {
    std::vector<Detection> found;
    for (Detector& d : detectors_) {
        std::vector<Detection> parts;
        for (auto& part : d.parts) {
            std::vector<Detection> f = part.get();
            parts.insert(parts.end(), f.begin(), f.end());
        }
        std::vector<Detection> f = d.join(std::move(parts), size_);
        found.insert(found.end(), f.begin(), f.end());
    }
    return found;
}

std::vector<std::pair<TrackKind, int>> DetectionPool::finds_apart() const {
    std::vector<std::pair<TrackKind, int>> out;
    if (!sets_.empty())
        for (const auto& d : sets_.front()) out.push_back({d->kind(), std::max(1, d->finds_apart())});
    return out;
}

DetectionPool::Finds DetectionPool::submit(const cv::Mat& luma, int64_t find) {
    const cv::Mat copy = luma.clone();
    Finds finds;
    finds.size_ = luma.size();
    if (sets_.empty()) return finds;
    {
        std::lock_guard lock(m_);
        for (size_t d = 0; d < sets_.front().size(); ++d) {
            const IDetector& detector = *sets_.front()[d];
            if (find % std::max(1, detector.finds_apart()) != 0) continue;
            finds.kinds_.push_back(detector.kind());
            Finds::Detector parts;
            parts.join = detector.joiner();
            for (int part = 0; part < std::max(1, detector.parts(luma.size())); ++part) {
                Job job{copy, d, part, {}};
                parts.parts.push_back(job.result.get_future());
                jobs_.push_back(std::move(job));
            }
            finds.detectors_.push_back(std::move(parts));
        }
    }
    cv_.notify_all();
    return finds;
}

void DetectionPool::run(DetectorSet* set) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job.result.set_value((*set)[job.detector]->detect_part(job.luma, job.part));
        } catch (...) {
            job.result.set_exception(std::current_exception());
        }
    }
}

}  // namespace kov::privacy
