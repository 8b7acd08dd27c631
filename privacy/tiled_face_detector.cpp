// Faces from MediaPipe's BlazeFace (back camera model, 256 x 256 input): it sees faces from
// about 18 to 150 pixels in its input, so the picture is cut into overlapping 256-pixel tiles
// at its own size (small faces on the pavement) and also given whole, reduced to 256 (a face
// close by). The SSD anchors are laid out as MediaPipe's anchor calculator does for this model.
#include <algorithm>
#include <cmath>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "privacy/detector_backends.h"

namespace kov::privacy {

namespace {

constexpr int kInput = 256;
constexpr int kOverlap = 48;          // a face up to this size lies wholly in some tile
constexpr float kMinScore = 0.55f;
constexpr float kSureScore = 0.65f;  // a find this sure makes a track alone
constexpr double kSmooth = 0.7;      // Gaussian sigma before the model
constexpr float kNmsOverlap = 0.3f;
// A tile's finds larger than this are the sensor's noise more often than a face; a face that
// large is found in the whole picture reduced.
constexpr int kMaxTileFace = 128;

struct Anchor {
    float cx, cy;
};

// Strides 16, 32, 32, 32 over 256 pixels: a 16 x 16 grid with 2 anchors a cell, then an
// 8 x 8 grid with 6 (the three stride-32 layers share it); every anchor of size 1.
std::vector<Anchor> make_anchors() {
    std::vector<Anchor> a;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) / 16, (y + 0.5f) / 16});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) / 8, (y + 0.5f) / 8});
    return a;
}

class TiledFaceDetector : public IDetector {
public:
    explicit TiledFaceDetector(cv::dnn::Net net) : net_(std::move(net)), anchors_(make_anchors()) {
        names_ = net_.getUnconnectedOutLayersNames();
    }
    TrackKind kind() const override { return TrackKind::Face; }
    std::string name() const override { return "face model on tiles"; }

    std::vector<Detection> detect(const cv::Mat& luma) override {
        std::vector<Detection> raw;
        for (int part = 0; part < parts(luma.size()); ++part) {
            std::vector<Detection> f = detect_part(luma, part);
            raw.insert(raw.end(), f.begin(), f.end());
        }
        return joiner()(std::move(raw), luma.size());
    }

    // A row of tiles at the picture's own size each (the model's smallest faces are about 20
    // pixels of its input), and last the whole picture, for faces too big for a tile.
    int parts(cv::Size picture) const override {
        const int step = kInput - kOverlap;
        int rows = 1;
        for (int y = 0; std::min(y, std::max(0, picture.height - kInput)) + kInput < picture.height; y += step)
            ++rows;
        return rows + 1;
    }

    std::vector<Detection> detect_part(const cv::Mat& luma, int part) override {
        std::vector<cv::Rect> boxes;
        std::vector<float> scores;
        if (part + 1 < parts(luma.size())) {
            const int side = kInput, step = side - kOverlap;
            const int ty = std::min(part * step, std::max(0, luma.rows - side));
            for (int x = 0;; x += step) {
                const int tx = std::min(x, std::max(0, luma.cols - side));
                const cv::Rect tile = cv::Rect(tx, ty, side, side) & cv::Rect(0, 0, luma.cols, luma.rows);
                run(luma(tile), tile.tl(), 1.0, kMaxTileFace, &boxes, &scores);
                if (tx + side >= luma.cols) break;
            }
        } else if (luma.cols > kInput || luma.rows > kInput) {
            const double s = double(kInput) / std::max(luma.cols, luma.rows);
            cv::resize(luma, small_, cv::Size(), s, s, cv::INTER_AREA);
            run(small_, cv::Point(0, 0), 1.0 / s, kInput, &boxes, &scores);
        }
        std::vector<Detection> out;
        for (size_t i = 0; i < boxes.size(); ++i) out.push_back({TrackKind::Face, boxes[i], false, scores[i]});
        return out;
    }

    JoinParts joiner() const override {
        return [](std::vector<Detection> raw, cv::Size picture) {
            std::vector<cv::Rect> boxes;
            std::vector<float> scores;
            for (const Detection& d : raw) {
                boxes.push_back(d.box);
                scores.push_back(d.score);
            }
            std::vector<int> keep;
            cv::dnn::NMSBoxes(boxes, scores, kMinScore, kNmsOverlap, keep);
            std::vector<Detection> out;
            for (int i : keep) {
                // The model's box runs from the brows to the chin: the forehead and the hair
                // show who it is too.
                const cv::Rect& f = boxes[size_t(i)];
                const int gx = f.width / 6, gy = f.height / 4;
                const cv::Rect r = cv::Rect(f.x - gx, f.y - gy, f.width + 2 * gx, f.height + gy + f.height / 8) &
                                   cv::Rect(0, 0, picture.width, picture.height);
                if (r.area() > 0)
                    out.push_back({TrackKind::Face, r, scores[size_t(i)] >= kSureScore, scores[size_t(i)]});
            }
            return join_overlapping(std::move(out), 0.3);
        };
    }

private:
    // One 256 x 256 input from `part` (padded when smaller); finds in picture pixels.
    void run(const cv::Mat& part, cv::Point at, double back, int max_face,
             std::vector<cv::Rect>* boxes, std::vector<float>* scores) {
        cv::copyMakeBorder(part, tile_, 0, kInput - part.rows, 0, kInput - part.cols,
                           cv::BORDER_CONSTANT, cv::Scalar(0));
        // The recorder's fine noise otherwise passes for faces here and there.
        cv::GaussianBlur(tile_, tile_, cv::Size(0, 0), kSmooth);
        cv::cvtColor(tile_, rgb_, cv::COLOR_GRAY2RGB);
        // NHWC, -1 to 1.
        rgb_.convertTo(input_, CV_32FC3, 2.0 / 255.0, -1.0);
        const int dims[4] = {1, kInput, kInput, 3};
        net_.setInput(cv::Mat(4, dims, CV_32F, input_.ptr<float>()));
        net_.forward(outs_, names_);
        const float* score[2] = {nullptr, nullptr};
        const float* box[2] = {nullptr, nullptr};
        for (const cv::Mat& o : outs_) {
            if (o.dims != 3) continue;
            const int which = o.size[1] == 512 ? 0 : 1;
            (o.size[2] == 1 ? score : box)[which] = o.ptr<float>();
        }
        if (!score[0] || !score[1] || !box[0] || !box[1]) return;
        for (size_t i = 0; i < anchors_.size(); ++i) {
            const int which = i < 512 ? 0 : 1;
            const size_t j = which ? i - 512 : i;
            const float raw = std::clamp(score[which][j], -100.f, 100.f);
            const float p = 1.f / (1.f + std::exp(-raw));
            if (p < kMinScore) continue;
            const float* b = box[which] + j * 16;
            const float cx = b[0] / kInput + anchors_[i].cx, cy = b[1] / kInput + anchors_[i].cy;
            const float w = b[2] / kInput, h = b[3] / kInput;
            if (w <= 0 || h <= 0 || w * kInput > max_face) continue;
            const double x0 = (cx - w / 2) * kInput, y0 = (cy - h / 2) * kInput;
            boxes->emplace_back(int(at.x + x0 * back), int(at.y + y0 * back),
                                int(w * kInput * back + 0.5), int(h * kInput * back + 0.5));
            scores->push_back(p);
        }
    }

    cv::dnn::Net net_;
    std::vector<Anchor> anchors_;
    std::vector<std::string> names_;
    std::vector<cv::Mat> outs_;
    cv::Mat small_, tile_, rgb_, input_;
};

}  // namespace

std::unique_ptr<IDetector> make_tiled_faces(const std::string& path, std::string* error) {
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(path);
        if (net.empty()) throw cv::Exception(0, "empty network", "", "", 0);
        return std::make_unique<TiledFaceDetector>(std::move(net));
    } catch (const cv::Exception& e) {
        *error = path + ": cannot load the face detector: " + e.what();
        return nullptr;
    }
}

}  // namespace kov::privacy
