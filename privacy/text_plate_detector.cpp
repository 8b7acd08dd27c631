// Plates of every style as text in a box: PaddleOCR's text detector (a probability map of
// text, DB style) finds the text regions, and those with a plate's shape and contrast are
// kept, grown to cover the plate around its characters.
#include <algorithm>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "privacy/detector_backends.h"

namespace kov::privacy {

namespace {

constexpr float kThreshold = 0.3f;      // text probability
constexpr double kUnclip = 1.5;         // the map's regions are shrunk text: grown back by this
constexpr double kMinMeanProb = 0.5;    // a region's mean probability
// The model costs more than the face passes together; a plate is big, moves little from one
// find to the next and the follower keeps it: every other find looks for plates.
constexpr int kFindsApart = 2;

class TextPlateDetector : public IDetector {
public:
    TextPlateDetector(cv::dnn::Net net, int width) : net_(std::move(net)), width_(std::max(64, width)) {}
    TrackKind kind() const override { return TrackKind::Plate; }
    std::string name() const override { return "text model"; }
    int finds_apart() const override { return kFindsApart; }

    std::vector<Detection> detect(const cv::Mat& luma) override {
        const double s = std::min(1.0, double(width_) / luma.cols);
        const cv::Size scaled(std::max(1, int(luma.cols * s + 0.5)), std::max(1, int(luma.rows * s + 0.5)));
        const int w = (scaled.width + 31) / 32 * 32, h = (scaled.height + 31) / 32 * 32;
        cv::resize(luma, small_, scaled, 0, 0, cv::INTER_AREA);
        cv::copyMakeBorder(small_, padded_, 0, h - scaled.height, 0, w - scaled.width,
                           cv::BORDER_REPLICATE);
        // ImageNet's mean and deviation per channel, on the grey picture in all three.
        static const float mean[3] = {0.485f, 0.456f, 0.406f}, dev[3] = {0.229f, 0.224f, 0.225f};
        const int dims[4] = {1, 3, h, w};
        blob_.create(4, dims, CV_32F);
        for (int c = 0; c < 3; ++c) {
            cv::Mat plane(h, w, CV_32F, blob_.ptr<float>(0, c));
            padded_.convertTo(plane, CV_32F, 1.0 / (255.0 * dev[c]), -mean[c] / dev[c]);
        }
        net_.setInput(blob_);
        const cv::Mat out = net_.forward();
        const cv::Mat prob(out.size[2], out.size[3], CV_32F, const_cast<float*>(out.ptr<float>()));
        const cv::Mat map = prob(cv::Rect(0, 0, std::min(scaled.width, prob.cols),
                                          std::min(scaled.height, prob.rows)));
        std::vector<Detection> found;
        regions(luma, map, cv::Rect(0, 0, map.cols, map.rows), kThreshold, s, &found);
        return join_overlapping(std::move(found), 0.1);
    }

private:
    // The text regions of `map` within `area` above `threshold` that look like a plate's,
    // as plate boxes in the picture. A region too big for a plate (a plate run together with a
    // bumper's edge or a sign beside it) is looked into again at a higher threshold.
    void regions(const cv::Mat& luma, const cv::Mat& map, const cv::Rect& area, float threshold,
                 double s, std::vector<Detection>* found) {
        const cv::Mat part = map(area);
        const cv::Mat mask = part > threshold;
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        const cv::Rect picture(0, 0, luma.cols, luma.rows);
        for (int i = 1; i < n; ++i) {
            const int bw = stats.at<int>(i, cv::CC_STAT_WIDTH), bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            const int pixels = stats.at<int>(i, cv::CC_STAT_AREA);
            if (pixels < 6 || bw < 3 || bh < 2) continue;
            const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), bw, bh);
            const double prob = cv::mean(part(r), labels(r) == i)[0];
            if (prob < kMinMeanProb) continue;
            const cv::Rect in_map = r + area.tl();
            const double d = pixels * kUnclip / (2.0 * (bw + bh));
            const cv::Rect text = cv::Rect(int((in_map.x - d) / s), int((in_map.y - d) / s),
                                           int((bw + 2 * d) / s + 0.5), int((bh + 2 * d) / s + 0.5)) & picture;
            if (text.width > luma.cols / 2 && threshold < 0.85f && prob < 0.9) {
                regions(luma, map, in_map, threshold + 0.2f, s, found);
                continue;
            }
            const cv::Rect core = cv::Rect(int(in_map.x / s), int(in_map.y / s), int(bw / s + 0.5),
                                           int(bh / s + 0.5)) & picture;
            if (!plate_like(luma, text, core, prob)) continue;
            // Around the characters: the plate's border, a country band, a second line. A
            // region run together with the bumper beside it is hidden as the map has it,
            // which holds the plate, not grown further over the car.
            const bool run_together = text.width > luma.cols / 2;
            const cv::Rect around = run_together ? core : text;
            const int gx = int(around.width * (run_together ? 0.02 : 0.12) + 2);
            const int gy = int(around.height * (run_together ? 0.3 : 0.35) + 2);
            const cv::Rect plate = cv::Rect(around.x - gx, around.y - gy, around.width + 2 * gx,
                                            around.height + 2 * gy) & picture;
            if (plate.area() > 0) found->push_back({TrackKind::Plate, plate});
        }
    }

    // A plate's text: a line (or two) of characters, wider than high, with strong contrast
    // in its core (less asked of what the model is sure of: a plate smeared by motion).
    static bool plate_like(const cv::Mat& luma, const cv::Rect& t, const cv::Rect& core,
                           double prob) {
        if (t.width < 12 || t.height < 5 || core.area() <= 0) return false;
        const double aspect = double(t.width) / t.height;
        if (aspect < 1.3 || aspect > 12) return false;
        // Wider is a shop's sign, unless the model is sure: then it is taken as a plate run
        // together with what is next to it (motion smears them into one).
        if (t.width > luma.cols / 2 && (prob < 0.9 || t.width > luma.cols * 3 / 4)) return false;
        cv::Scalar mean, dev;
        cv::meanStdDev(luma(core), mean, dev);
        return dev[0] >= (prob >= 0.9 ? 14 : 22);
    }

    cv::dnn::Net net_;
    int width_;  // the picture is reduced to this before the network
    cv::Mat small_, padded_, blob_;
};

}  // namespace

std::unique_ptr<IDetector> make_text_plates(const std::string& path, int width, std::string* error) {
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(path);
        if (net.empty()) throw cv::Exception(0, "empty network", "", "", 0);
        return std::make_unique<TextPlateDetector>(std::move(net), width);
    } catch (const cv::Exception& e) {
        *error = path + ": cannot load the text detector: " + e.what();
        return nullptr;
    }
}

}  // namespace kov::privacy
