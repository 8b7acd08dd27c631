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

class BoxFollower {
public:
    explicit BoxFollower(FollowMethod method = FollowMethod::Csrt);
    ~BoxFollower();
    BoxFollower(BoxFollower&&) noexcept;
    BoxFollower& operator=(BoxFollower&&) noexcept;

    // Starts from `box` on `luma`.
    void start(const cv::Mat& luma, const Box& box);
    // The box on the next picture; false when the content is lost (or left the picture).
    bool step(const cv::Mat& luma, Box* out);

private:
    const cv::Mat& input(const cv::Mat& luma);
    FollowMethod method_;
    cv::Mat bgr_;
    cv::Ptr<cv::Tracker> tracker_;
    Box last_;
};

}  // namespace kov::privacy
