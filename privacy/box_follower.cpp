#include "privacy/box_follower.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

namespace kov::privacy {

namespace {

// The finder's follower works on the picture halved until the box's short side is about this
// (its cost grows with the box's area; a plate close by is no better followed at full detail).
// The user's boxes (CSRT) are followed at full detail.
constexpr int kFollowSide = 20;

int level_for(FollowMethod method, const Box& box) {
    if (method != FollowMethod::Kcf) return 0;
    int level = 0;
    while (level < 3 && (std::min(box.w, box.h) >> (level + 1)) >= kFollowSide) ++level;
    return level;
}

}  // namespace

const cv::Mat& FollowPicture::level(int level, bool planes3) const {
    level = std::clamp(level, 0, kLevels - 1);
    if (grey_[level].empty()) {
        if (level == 0) {
            grey_[0] = luma_;
        } else {
            const cv::Mat& up = this->level(level - 1, false);
            cv::resize(up, grey_[level], cv::Size((up.cols + 1) / 2, (up.rows + 1) / 2), 0, 0,
                       cv::INTER_AREA);
        }
    }
    if (!planes3) return grey_[level];
    if (bgr_[level].empty()) cv::cvtColor(grey_[level], bgr_[level], cv::COLOR_GRAY2BGR);
    return bgr_[level];
}

BoxFollower::BoxFollower(FollowMethod method) : method_(method) {}
BoxFollower::~BoxFollower() = default;
BoxFollower::BoxFollower(BoxFollower&&) noexcept = default;
BoxFollower& BoxFollower::operator=(BoxFollower&&) noexcept = default;

void BoxFollower::start(const FollowPicture& picture, const Box& box) {
    if (method_ == FollowMethod::Kcf) {
        // Its grey-only features lose everything at once here: it is fed three equal planes.
        tracker_ = cv::TrackerKCF::create();
    } else {
        cv::TrackerCSRT::Params p;
        p.use_color_names = false;  // luma only
        p.use_gray = true;
        p.psr_threshold = 0.035f;
        tracker_ = cv::TrackerCSRT::create(p);
    }
    last_ = clipped(box, picture.width(), picture.height());
    level_ = level_for(method_, last_);
    const int k = 1 << level_;
    const cv::Rect r(last_.x / k, last_.y / k, std::max(1, last_.w / k), std::max(1, last_.h / k));
    tracker_->init(picture.level(level_, method_ == FollowMethod::Kcf), r);
}

bool BoxFollower::step(const FollowPicture& picture, Box* out) {
    if (!tracker_) return false;
    cv::Rect r;
    bool ok = false;
    try {
        ok = tracker_->update(picture.level(level_, method_ == FollowMethod::Kcf), r);
    } catch (const cv::Exception&) {
        ok = false;  // a box squeezed to nothing at the picture's edge
    }
    if (!ok) return false;
    const int k = 1 << level_;
    r = cv::Rect(r.x * k, r.y * k, r.width * k, r.height * k);
    const Box inside = clipped(Box{r.x, r.y, r.width, r.height}, picture.width(), picture.height());
    // Mostly outside the picture: the thing has left it.
    if (inside.empty() || double(inside.w) * inside.h < 0.3 * double(r.width) * r.height)
        return false;
    last_ = inside;
    *out = inside;
    return true;
}

}  // namespace kov::privacy
