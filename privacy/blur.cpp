#include "privacy/blur.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace kov::privacy {

namespace {

void hide(cv::Mat plane, const cv::Rect& r, BlurStyle style) {
    if (r.width < 2 || r.height < 2) return;
    cv::Mat roi = plane(r);
    if (style == BlurStyle::Pixelate) {
        // Blocks of about an eighth of the box: nothing finer than that survives.
        const int cells_x = std::max(1, std::min(8, r.width / 4));
        const int cells_y = std::max(1, std::min(8, r.height / 4));
        cv::Mat small;
        cv::resize(roi, small, cv::Size(cells_x, cells_y), 0, 0, cv::INTER_AREA);
        cv::resize(small, roi, roi.size(), 0, 0, cv::INTER_NEAREST);
        return;
    }
    // A blur as wide as a quarter of the box, done on the box shrunk eightfold and grown back:
    // a face or a plate becomes a smear of its colours, at a small cost. Only the box's own
    // pixels are read and written.
    const int sw = std::max(2, r.width / 8), sh = std::max(2, r.height / 8);
    cv::Mat small, smooth;
    cv::resize(roi, small, cv::Size(sw, sh), 0, 0, cv::INTER_AREA);
    const double sigma = std::max(1.0, std::max(sw, sh) / 4.0);
    cv::GaussianBlur(small, smooth, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    cv::resize(smooth, roi, roi.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace

void blur_boxes(uint8_t* const planes[3], const int strides[3], int width, int height,
                const std::vector<Box>& boxes, const BlurOptions& o) {
    if (boxes.empty()) return;
    cv::Mat y(height, width, CV_8UC1, planes[0], size_t(strides[0]));
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    cv::Mat u(ch, cw, CV_8UC1, planes[1], size_t(strides[1]));
    cv::Mat v(ch, cw, CV_8UC1, planes[2], size_t(strides[2]));
    for (const Box& b : boxes) {
        Box g = enlarged(b, o.margin, width, height);
        // Even edges, so that the chroma box covers exactly the luma box.
        const int x0 = g.x & ~1, y0 = g.y & ~1;
        const int x1 = std::min(width, (g.x + g.w + 1) & ~1), y1 = std::min(height, (g.y + g.h + 1) & ~1);
        if (x1 - x0 < 2 || y1 - y0 < 2) continue;
        hide(y, cv::Rect(x0, y0, x1 - x0, y1 - y0), o.style);
        const cv::Rect c(x0 / 2, y0 / 2, std::min(cw, (x1 + 1) / 2) - x0 / 2,
                         std::min(ch, (y1 + 1) / 2) - y0 / 2);
        hide(u, c, o.style);
        hide(v, c, o.style);
    }
}

PictureBlur::PictureBlur(const std::vector<Track>& tracks, BlurOptions options)
    : boxes_(boxes_by_picture(tracks)), options_(options) {}

void PictureBlur::apply(uint8_t* const planes[3], const int strides[3], int width, int height,
                        int64_t picture) const {
    const auto it = boxes_.find(picture);
    if (it != boxes_.end()) blur_boxes(planes, strides, width, height, it->second, options_);
}

std::vector<Box> PictureBlur::hidden(int64_t picture, int width, int height) const {
    std::vector<Box> out;
    const auto it = boxes_.find(picture);
    if (it == boxes_.end()) return out;
    for (const Box& b : it->second) {
        const Box g = enlarged(b, options_.margin, width, height);
        const int x0 = g.x & ~1, y0 = g.y & ~1;
        const int x1 = std::min(width, (g.x + g.w + 1) & ~1), y1 = std::min(height, (g.y + g.h + 1) & ~1);
        if (x1 - x0 >= 2 && y1 - y0 >= 2) out.push_back(Box{x0, y0, x1 - x0, y1 - y0});
    }
    return out;
}

}  // namespace kov::privacy
