#include "privacy/box_follower.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>

namespace kov::privacy {

BoxFollower::BoxFollower(FollowMethod method) : method_(method) {}
BoxFollower::~BoxFollower() = default;
BoxFollower::BoxFollower(BoxFollower&&) noexcept = default;
BoxFollower& BoxFollower::operator=(BoxFollower&&) noexcept = default;

void BoxFollower::start(const cv::Mat& luma, const Box& box) {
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
    last_ = clipped(box, luma.cols, luma.rows);
    tracker_->init(input(luma), cv::Rect(last_.x, last_.y, last_.w, last_.h));
}

const cv::Mat& BoxFollower::input(const cv::Mat& luma) {
    if (method_ != FollowMethod::Kcf) return luma;
    cv::cvtColor(luma, bgr_, cv::COLOR_GRAY2BGR);
    return bgr_;
}

bool BoxFollower::step(const cv::Mat& luma, Box* out) {
    if (!tracker_) return false;
    cv::Rect r;
    bool ok = false;
    try {
        ok = tracker_->update(input(luma), r);
    } catch (const cv::Exception&) {
        ok = false;  // a box squeezed to nothing at the picture's edge
    }
    if (!ok) return false;
    const Box inside = clipped(Box{r.x, r.y, r.width, r.height}, luma.cols, luma.rows);
    // Mostly outside the picture: the thing has left it.
    if (inside.empty() || double(inside.w) * inside.h < 0.3 * double(r.width) * r.height)
        return false;
    last_ = inside;
    *out = inside;
    return true;
}

}  // namespace kov::privacy
