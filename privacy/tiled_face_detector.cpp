// Faces from MediaPipe's BlazeFace (back camera model, trained on 256 x 256 inputs): it sees
// faces from about 18 to 150 pixels in its input, so it runs on the picture at its own size
// (small faces on the pavement), in overlapping rows of the picture's whole width (the model
// as installed takes any size, multiples of 32: one forward over a row costs what its area
// costs, without the overlap of square tiles), and also on the whole picture reduced (a face
// close by, too big for a row). The SSD anchors are laid out as MediaPipe's anchor calculator
// does for this model, over an input of any size.
#include <algorithm>
#include <cmath>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "privacy/detector_backends.h"

namespace kov::privacy {

namespace {

constexpr int kInput = 256;     // the size the model was trained on: the whole picture's pass
constexpr int kOverlap = 48;    // a face up to this size lies wholly in some row
// A row's height at most: the rows of one picture are jobs the pool's threads share, but the
// pool has several pictures' jobs at a time, so a row may be tall (fewer lines twice over).
constexpr int kMaxRow = 480;
constexpr float kMinScore = 0.55f;
constexpr float kSureScore = 0.65f;  // a find this sure makes a track alone
constexpr double kSmooth = 0.7;      // Gaussian sigma before the model
constexpr float kNmsOverlap = 0.3f;
// A row's finds larger than this are the sensor's noise more often than a face; a face that
// large is found in the whole picture reduced.
constexpr int kMaxTileFace = 128;
// Pictures this wide or less: the rows run on the picture reduced by a tenth. Faces from 24
// pixels there are still found whole (about 22 pixels of the model's input) and finding keeps
// pace with the clip export; larger pictures keep their own size, where the reduction was
// measured to lose a few per cent of the smallest faces.
constexpr int kSmallPicture = 640;
constexpr double kSmallRowScale = 0.9;
// The whole picture is reduced until such a face is about this in the model's input (and to
// kInput on its long side at most): it finds faces from a little over kMaxTileFace up.
constexpr int kWholeFace = 32;

int up32(int v) { return (v + 31) / 32 * 32; }

// The rows of a picture `height` high: as few picture lines run through the model as can be,
// each row a multiple of 32 high (the model's strides) and at most kMaxRow unless one row is
// the whole picture, neighbours overlapping by kOverlap at least.
struct Rows {
    int count = 1, height = kInput;
    int top(int i, int picture) const {
        return count == 1 ? 0 : int(std::lround(double(i) * std::max(0, picture - height) / (count - 1)));
    }
};

double row_scale(cv::Size picture) { return picture.width <= kSmallPicture ? kSmallRowScale : 1.0; }

Rows rows_for(int picture) {
    Rows best;
    best.height = std::max(kInput, up32(picture));
    for (int n = 2; n <= picture / (kInput - kOverlap) + 1; ++n) {
        const int h = std::max(kInput, up32((picture + (n - 1) * kOverlap + n - 1) / n));
        if (h > kMaxRow) continue;
        if (best.height > kMaxRow || n * h < best.count * best.height) best = {n, h};
    }
    return best;
}

// Strides 16 and 32 over the input: at each 16-pixel cell 2 anchors, then at each 32-pixel
// cell 6 (the three stride-32 layers share it); every anchor of size 1. Centres in input pixels.
struct Anchor {
    float cx, cy;
};

std::vector<Anchor> make_anchors(int width, int height) {
    std::vector<Anchor> a;
    for (int y = 0; y < height / 16; ++y)
        for (int x = 0; x < width / 16; ++x)
            for (int k = 0; k < 2; ++k) a.push_back({(x + 0.5f) * 16, (y + 0.5f) * 16});
    for (int y = 0; y < height / 32; ++y)
        for (int x = 0; x < width / 32; ++x)
            for (int k = 0; k < 6; ++k) a.push_back({(x + 0.5f) * 32, (y + 0.5f) * 32});
    return a;
}

class TiledFaceDetector : public IDetector {
public:
    // The same model twice: the rows' inputs and the whole picture's keep their own buffers
    // (a network given another input size sets itself up anew).
    TiledFaceDetector(cv::dnn::Net rows, cv::dnn::Net whole) : rows_(std::move(rows)), whole_(std::move(whole)) {}
    TrackKind kind() const override { return TrackKind::Face; }
    std::string name() const override { return "face model"; }

    std::vector<Detection> detect(const cv::Mat& luma) override {
        std::vector<Detection> raw;
        for (int part = 0; part < parts(luma.size()); ++part) {
            std::vector<Detection> f = detect_part(luma, part);
            raw.insert(raw.end(), f.begin(), f.end());
        }
        return joiner()(std::move(raw), luma.size());
    }

    // The rows at the picture's own size or nearly (the model's smallest faces are about 20
    // pixels of its input), and last the whole picture, for faces too big for a row.
    int parts(cv::Size picture) const override {
        return rows_for(int(picture.height * row_scale(picture))).count + 1;
    }

    std::vector<Detection> detect_part(const cv::Mat& luma, int part) override {
        std::vector<cv::Rect> boxes;
        std::vector<float> scores;
        const double rs = row_scale(luma.size());
        const Rows rows = rows_for(int(luma.rows * rs));
        if (part < rows.count) {
            const cv::Mat* at = &luma;
            if (rs < 1) {
                cv::resize(luma, scaled_, cv::Size(int(luma.cols * rs), int(luma.rows * rs)), 0, 0, cv::INTER_AREA);
                at = &scaled_;
            }
            const cv::Mat& picture = *at;
            const int top = rows.top(part, picture.rows);
            const cv::Rect row = cv::Rect(0, top, picture.cols, rows.height) & cv::Rect(0, 0, picture.cols, picture.rows);
            run(rows_, picture(row), cv::Size(std::max(kInput, up32(picture.cols)), rows.height),
                cv::Point(int(std::lround(row.x / rs)), int(std::lround(row.y / rs))), 1.0 / rs,
                kMaxTileFace, &boxes, &scores);
        } else if (luma.cols > kInput || luma.rows > kInput) {
            const double s = std::min(double(kInput) / std::max(luma.cols, luma.rows),
                                      double(kWholeFace) / kMaxTileFace);
            cv::resize(luma, small_, cv::Size(), s, s, cv::INTER_AREA);
            run(whole_, small_, cv::Size(up32(small_.cols), up32(small_.rows)), cv::Point(0, 0), 1.0 / s,
                kInput, &boxes, &scores);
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
    // A network with its input's buffers and anchors.
    struct Pass {
        explicit Pass(cv::dnn::Net n) : net(std::move(n)), names(net.getUnconnectedOutLayersNames()) {}
        cv::dnn::Net net;
        std::vector<std::string> names;
        std::vector<cv::Mat> outs;
        cv::Mat tile, rgb, input;
        std::vector<Anchor> anchors;  // for an input of anchors_size
        cv::Size anchors_size;
    };

    // The model over `part` padded to `input` (multiples of 32); finds in picture pixels.
    static void run(Pass& pass, const cv::Mat& part, cv::Size input, cv::Point at, double back,
                    int max_face, std::vector<cv::Rect>* boxes, std::vector<float>* scores) {
        cv::copyMakeBorder(part, pass.tile, 0, input.height - part.rows, 0, input.width - part.cols,
                           cv::BORDER_CONSTANT, cv::Scalar(0));
        // The recorder's fine noise otherwise passes for faces here and there.
        cv::GaussianBlur(pass.tile, pass.tile, cv::Size(0, 0), kSmooth);
        cv::cvtColor(pass.tile, pass.rgb, cv::COLOR_GRAY2RGB);
        // NHWC, -1 to 1.
        pass.rgb.convertTo(pass.input, CV_32FC3, 2.0 / 255.0, -1.0);
        const int dims[4] = {1, input.height, input.width, 3};
        pass.net.setInput(cv::Mat(4, dims, CV_32F, pass.input.ptr<float>()));
        pass.net.forward(pass.outs, pass.names);
        if (pass.anchors_size != input) {
            pass.anchors = make_anchors(input.width, input.height);
            pass.anchors_size = input;
        }
        const std::vector<Anchor>& anchors = pass.anchors;
        const size_t first = size_t(input.width / 16) * size_t(input.height / 16) * 2;  // stride 16's
        const float* score[2] = {nullptr, nullptr};
        const float* box[2] = {nullptr, nullptr};
        for (const cv::Mat& o : pass.outs) {
            if (o.dims != 3) continue;
            const int which = size_t(o.size[1]) == first ? 0 : 1;
            (o.size[2] == 1 ? score : box)[which] = o.ptr<float>();
        }
        if (!score[0] || !score[1] || !box[0] || !box[1]) return;
        for (size_t i = 0; i < anchors.size(); ++i) {
            const int which = i < first ? 0 : 1;
            const size_t j = which ? i - first : i;
            const float raw = std::clamp(score[which][j], -100.f, 100.f);
            const float p = 1.f / (1.f + std::exp(-raw));
            if (p < kMinScore) continue;
            // Offsets and sizes in input pixels.
            const float* b = box[which] + j * 16;
            const float cx = b[0] + anchors[i].cx, cy = b[1] + anchors[i].cy;
            const float w = b[2], h = b[3];
            if (w <= 0 || h <= 0 || w > max_face) continue;
            const double x0 = cx - w / 2, y0 = cy - h / 2;
            boxes->emplace_back(int(at.x + x0 * back), int(at.y + y0 * back), int(w * back + 0.5),
                                int(h * back + 0.5));
            scores->push_back(p);
        }
    }

    Pass rows_, whole_;
    cv::Mat scaled_, small_;
};

}  // namespace

std::unique_ptr<IDetector> make_tiled_faces(const std::string& path, std::string* error) {
    try {
        cv::dnn::Net rows = cv::dnn::readNetFromONNX(path), whole = cv::dnn::readNetFromONNX(path);
        if (rows.empty() || whole.empty()) throw cv::Exception(0, "empty network", "", "", 0);
        return std::make_unique<TiledFaceDetector>(std::move(rows), std::move(whole));
    } catch (const cv::Exception& e) {
        *error = path + ": cannot load the face detector: " + e.what();
        return nullptr;
    }
}

}  // namespace kov::privacy
