#include "privacy/detection_pool.h"

#include <opencv2/core/utility.hpp>

namespace kov::privacy {

bool make_detector_sets(const DetectorOptions& options, int count, std::vector<DetectorSet>* out,
                        std::string* error, std::vector<std::string>* notes) {
    out->clear();
    for (int i = 0; i < std::max(1, count); ++i) {
        DetectorSet set;
        if (!make_detectors(options, &set, error, i == 0 ? notes : nullptr)) return false;
        out->push_back(std::move(set));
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

std::future<std::vector<Detection>> DetectionPool::submit(const cv::Mat& luma) {
    Job job{luma.clone(), {}};
    auto f = job.result.get_future();
    {
        std::lock_guard lock(m_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
    return f;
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
            std::vector<Detection> found;
            for (auto& d : *set) {
                std::vector<Detection> f = d->detect(job.luma);
                found.insert(found.end(), f.begin(), f.end());
            }
            job.result.set_value(std::move(found));
        } catch (...) {
            job.result.set_exception(std::current_exception());
        }
    }
}

}  // namespace kov::privacy
