#pragma once
// Follows one box from picture to picture (OpenCV's contrib trackers on the luma plane), in
// either direction: the caller hands the pictures in the order it walks them.
#include <memory>

#include <opencv2/core.hpp>

#include "privacy/tracks.h"

namespace cv {
class Tracker;
}

namespace kov::privacy {

enum class FollowMethod { Kcf, Csrt };

// One picture as the followers read it: the luma plane and its halvings, each made once when a
// follower first asks for it (every track on a picture shares them), grey or as three equal
// planes.
class FollowPicture {
public:
    explicit FollowPicture(const cv::Mat& luma) : luma_(luma) {}
    int width() const { return luma_.cols; }
    int height() const { return luma_.rows; }
    // The picture halved `level` times (0: itself); `planes3` three equal planes of it.
    const cv::Mat& level(int level, bool planes3) const;

private:
    static constexpr int kLevels = 4;
    cv::Mat luma_;
    mutable cv::Mat grey_[kLevels], bgr_[kLevels];
};

class BoxFollower {
public:
    explicit BoxFollower(FollowMethod method = FollowMethod::Csrt);
    ~BoxFollower();
    BoxFollower(BoxFollower&&) noexcept;
    BoxFollower& operator=(BoxFollower&&) noexcept;

    // Starts from `box` on `luma`.
    void start(const cv::Mat& luma, const Box& box) { start(FollowPicture(luma), box); }
    void start(const FollowPicture& picture, const Box& box);
    // The box on the next picture; false when the content is lost (or left the picture).
    bool step(const cv::Mat& luma, Box* out) { return step(FollowPicture(luma), out); }
    bool step(const FollowPicture& picture, Box* out);

private:
    FollowMethod method_;
    int level_ = 0;  // the halving of the picture it follows on
    cv::Ptr<cv::Tracker> tracker_;
    Box last_;
};

}  // namespace kov::privacy
