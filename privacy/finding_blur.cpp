#include "privacy/finding_blur.h"

#include <exception>

namespace kov::privacy {

FindingBlur::FindingBlur(std::unique_ptr<RecordPictureSource> source, int64_t begin, int64_t end,
                         BuildOptions build, BlurOptions blur, const std::atomic<bool>* stop)
    : source_(std::move(source)),
      begin_(begin),
      end_(end),
      build_(build),
      blur_(blur),
      outer_stop_(stop),
      published_(begin),
      settled_before_(begin) {}

void FindingBlur::publish(const TrackBuilder& builder) {
    if (outer_stop_ && outer_stop_->load(std::memory_order_relaxed)) stop_ = true;
    const int64_t before = std::min(builder.settled_before(), end_);
    if (before <= published_) return;
    BoxesByPicture ready;
    for (int64_t p = published_; p < before; ++p) {
        std::vector<Box> b = builder.settled_boxes(p, begin_, end_);
        if (!b.empty()) ready[p] = std::move(b);
    }
    published_ = before;
    {
        std::lock_guard lock(m_);
        settled_.merge(ready);
        settled_before_ = before;
    }
    changed_.notify_all();
}

void FindingBlur::run(DetectionPool& pool) {
    std::vector<Track> tracks;
    std::string failure;
    try {
        if (outer_stop_ && outer_stop_->load(std::memory_order_relaxed)) stop_ = true;
        std::string damaged;  // a damaged picture: the tracks are held over it
        if (!stop_)
            tracks = find_tracks(*source_, begin_, end_, pool, build_, &stop_, {}, &damaged,
                                 [this](const TrackBuilder& b) { publish(b); });
        if (stop_) failure = "the finding was stopped";
    } catch (const std::exception& e) {
        failure = std::string("the finding failed: ") + e.what();
    } catch (...) {
        failure = "the finding failed";
    }
    BoxesByPicture rest;
    if (failure.empty()) {
        for (auto& [picture, boxes] : boxes_by_picture(tracks))
            if (picture >= published_) rest[picture] = std::move(boxes);
    }
    {
        std::lock_guard lock(m_);
        if (failure.empty()) {
            settled_.merge(rest);
            settled_before_ = end_;
        }
        failure_ = failure;
        tracks_ = std::move(tracks);
        ended_ = true;
    }
    changed_.notify_all();
}

bool FindingBlur::boxes(int64_t picture, std::vector<Box>* out) {
    out->clear();
    if (picture < begin_ || picture >= end_) return true;  // not the finding's: nothing to hide
    std::unique_lock lock(m_);
    changed_.wait(lock, [&] { return picture < settled_before_ || ended_; });
    if (picture >= settled_before_) return false;
    const auto it = settled_.find(picture);
    if (it != settled_.end()) *out = it->second;
    return true;
}

void FindingBlur::apply(uint8_t* const planes[3], const int strides[3], int width, int height,
                        int64_t picture) {
    std::vector<Box> b;
    if (!boxes(picture, &b)) {
        BlurOptions whole = blur_;
        whole.margin = 0;
        blur_boxes(planes, strides, width, height, {Box{0, 0, width, height}}, whole);
        return;
    }
    blur_boxes(planes, strides, width, height, b, blur_);
}

bool FindingBlur::result(std::vector<Track>* tracks, std::string* error) const {
    std::lock_guard lock(m_);
    if (!ended_) {
        if (error) *error = "the finding has not ended";
        return false;
    }
    *tracks = tracks_;
    if (failure_.empty()) return true;
    if (error) *error = failure_;
    return false;
}

FindingRunner::FindingRunner(std::vector<std::shared_ptr<FindingBlur>> findings,
                             std::vector<DetectorSet> sets)
    : findings_(std::move(findings)), pool_(std::make_unique<DetectionPool>(std::move(sets))) {
    thread_ = std::thread([this] {
        for (const auto& f : findings_) f->run(*pool_);
        pool_.reset();
    });
}

FindingRunner::~FindingRunner() {
    for (const auto& f : findings_) f->stop();
    join();
}

void FindingRunner::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace kov::privacy
