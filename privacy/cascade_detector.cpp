// The cascade backend: a frontal and a profile face cascade (the profile one also on the
// mirrored picture, as it was trained on one side only), or a plate cascade.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "privacy/detector_backends.h"

namespace kov::privacy {

namespace {

Box to_box(const cv::Rect& r) { return Box{r.x, r.y, r.width, r.height}; }

class CascadeDetector : public IDetector {
public:
    // One cascade with its own scan settings, so that strict and lenient cascades can share one
    // detector and one prepared picture.
    struct Part {
        cv::CascadeClassifier cascade;
        bool mirrored = false;  // also run on the mirrored picture
        double scale_step = 1.1;
        int neighbours = 4;
    };
    // The smallest size is scaled like the picture, because the cascades see only the shrunk one.
    // At scale 0.5 a 40x40 face becomes 20x20, and a 60x15 plate becomes 30x8: 7 after truncation,
    // raised to the floor of 8.
    CascadeDetector(TrackKind kind, std::vector<Part> parts, cv::Size min_size, double scale)
        : kind_(kind), parts_(std::move(parts)), scale_(scale),
          min_size_(std::max(12, int(min_size.width * scale)), std::max(8, int(min_size.height * scale))) {}

    TrackKind kind() const override { return kind_; }
    std::string name() const override { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }

    std::vector<Detection> detect(const cv::Mat& luma) override {
        // Finding on a smaller picture is several times faster; the smallest size is kept.
        if (scale_ < 1.0) {
            cv::resize(luma, small_, cv::Size(), scale_, scale_, cv::INTER_AREA);
            cv::equalizeHist(small_, equalized_);
        } else {
            cv::equalizeHist(luma, equalized_);
        }
        // Finds are in shrunk pixels; this factor takes them back to the caller's picture, 2 for a
        // scale of 0.5.
        const double back = 1.0 / scale_;
        // The shrunk size is rounded, so a find at the edge can map past the picture: a width of
        // 1919 shrinks to 960, which maps back to 1920. The intersection trims that.
        auto unscaled = [&](const cv::Rect& r) {
            return cv::Rect(int(r.x * back), int(r.y * back), int(r.width * back + 0.5),
                            int(r.height * back + 0.5)) & cv::Rect(0, 0, luma.cols, luma.rows);
        };
        std::vector<Detection> all;
        std::vector<cv::Rect> found;
        for (Part& p : parts_) {
            p.cascade.detectMultiScale(equalized_, found, p.scale_step, p.neighbours, 0, min_size_);
            // These finds must be stored before the mirrored run, which overwrites the same
            // vector.
            for (const cv::Rect& r : found) all.push_back({kind_, unscaled(r)});
            if (p.mirrored) {
                cv::flip(equalized_, mirrored_, 1);
                p.cascade.detectMultiScale(mirrored_, found, p.scale_step, p.neighbours, 0,
                                           min_size_);
                // A mirrored find is turned back by measuring from the other edge: in a picture
                // 960 wide, x 100 with width 50 becomes 960 - 100 - 50 = 810.
                for (const cv::Rect& r : found)
                    all.push_back({kind_, unscaled(cv::Rect(equalized_.cols - r.x - r.width, r.y,
                                                            r.width, r.height))});
            }
        }
        // The parts often find the same face, so their pooled finds are joined before they leave.
        return join_overlapping(std::move(all), 0.3);
    }

private:
    TrackKind kind_;
    std::string name_;
    std::vector<Part> parts_;
    double scale_;
    cv::Size min_size_;
    // Work pictures reused from call to call, so one detector must not run detect() on two threads
    // at once.
    cv::Mat small_, equalized_, mirrored_;
};

// cv::FaceDetectorYN runs the model through cv::dnn; it wants a 3-channel picture.
class OnnxFaceDetector : public IDetector {
public:
    explicit OnnxFaceDetector(cv::Ptr<cv::FaceDetectorYN> net) : net_(std::move(net)) {}
    TrackKind kind() const override { return TrackKind::Face; }
    std::string name() const override { return "face model (FaceDetectorYN)"; }
    std::vector<Detection> detect(const cv::Mat& luma) override {
        cv::cvtColor(luma, bgr_, cv::COLOR_GRAY2BGR);
        net_->setInputSize(bgr_.size());
        cv::Mat faces;
        net_->detect(bgr_, faces);
        std::vector<Detection> out;
        for (int i = 0; i < faces.rows; ++i) {
            const cv::Rect r(int(faces.at<float>(i, 0)), int(faces.at<float>(i, 1)),
                             int(faces.at<float>(i, 2)), int(faces.at<float>(i, 3)));
            const cv::Rect in = r & cv::Rect(0, 0, luma.cols, luma.rows);
            if (in.area() > 0) out.push_back({TrackKind::Face, in});
        }
        return out;
    }

private:
    cv::Ptr<cv::FaceDetectorYN> net_;
    cv::Mat bgr_;
};

// The option wins over the environment, and the environment over the fixed folder. A variable set
// to nothing counts as unset.
std::string cascade_dir(const DetectorOptions& o) {
    if (!o.cascade_dir.empty()) return o.cascade_dir;
    if (const char* env = std::getenv("KOV_CASCADE_DIR"); env && *env) return env;
    return "/usr/share/opencv4";
}

// Existence is tested first so that a missing file and an unreadable one give different messages.
// Only the cascade is filled in; the scan settings stay for the caller to set.
bool load(const std::string& path, CascadeDetector::Part* part, std::string* error) {
    if (!std::filesystem::exists(path)) {
        *error = path + ": cascade file not found (Debian's opencv-data package ships it)";
        return false;
    }
    if (!part->cascade.load(path)) {
        *error = path + ": not a cascade OpenCV can read";
        return false;
    }
    return true;
}

}  // namespace

const std::vector<PlateStyle>& plate_styles() {
    // Built once and kept for the whole run, so pointers to its entries stay valid.
    static const std::vector<PlateStyle> styles = {
        {"ru", "Russian plates (single-line, 520x112 mm)", "haarcascades/haarcascade_russian_plate_number.xml"},
        {"ru16", "Russian plates, 16-stage cascade", "haarcascades/haarcascade_licence_plate_rus_16stages.xml"},
    };
    return styles;
}

std::vector<Detection> join_overlapping(std::vector<Detection> found, double min_overlap) {
    std::sort(found.begin(), found.end(),
              [](const Detection& a, const Detection& b) { return a.box.area() > b.box.area(); });
    std::vector<Detection> out;
    for (const Detection& d : found) {
        bool joined = false;
        for (Detection& o : out) {
            const cv::Rect inter = o.box & d.box;
            // One inside the other counts too: a face found whole and in part.
            if (o.kind == d.kind &&
                (overlap(to_box(o.box), to_box(d.box)) >= min_overlap ||
                 inter.area() >= 0.8 * d.box.area())) {
                o.box |= d.box;
                o.sure = o.sure || d.sure;
                joined = true;
                break;
            }
        }
        if (!joined) out.push_back(d);
    }
    return out;
}

std::unique_ptr<IDetector> make_yunet_face(const DetectorOptions& o, std::string* error) {
    if (!std::filesystem::exists(o.onnx_face_model)) {
        *error = o.onnx_face_model + ": face model file not found";
        return nullptr;
    }
    try {
        auto net = cv::FaceDetectorYN::create(o.onnx_face_model, "", cv::Size(320, 320), 0.8f,
                                              0.3f, 5000);
        if (!net) throw cv::Exception(0, "no model", "", "", 0);
        return std::make_unique<OnnxFaceDetector>(net);
    } catch (const cv::Exception& e) {
        *error = o.onnx_face_model + ": cannot load the face model: " + e.what();
        return nullptr;
    }
}

std::unique_ptr<IDetector> make_face_cascades(const DetectorOptions& o, std::string* error) {
    const std::string dir = cascade_dir(o);
    // The LBP cascade misses faces turned down or aside that the Haar frontal one finds; the
    // profile one is run on the mirrored picture too.
    std::vector<CascadeDetector::Part> parts(3);
    if (!load(dir + "/lbpcascades/lbpcascade_frontalface_improved.xml", &parts[0], error) ||
        !load(dir + "/haarcascades/haarcascade_frontalface_alt2.xml", &parts[1], error) ||
        !load(dir + "/haarcascades/haarcascade_profileface.xml", &parts[2], error))
        return nullptr;
    parts[0].neighbours = 3;
    parts[1].neighbours = 3;
    parts[2].mirrored = true;
    parts[2].neighbours = 5;
    parts[0].scale_step = 1.1;
    parts[1].scale_step = parts[2].scale_step = 1.2;
    auto d = std::make_unique<CascadeDetector>(TrackKind::Face, std::move(parts),
                                               cv::Size(o.min_face, o.min_face), o.scale);
    d->set_name("face cascades");
    return d;
}

std::string check_plate_style(const std::string& name) {
    std::string names;
    for (const PlateStyle& s : plate_styles()) {
        if (name == s.name) return {};
        names += std::string(names.empty() ? "" : ", ") + s.name;
    }
    return "plate style '" + name + "' is unknown (known: " + names + ")";
}

std::unique_ptr<IDetector> make_plate_cascade(const DetectorOptions& o, std::string* error) {
    const PlateStyle* style = nullptr;
    for (const PlateStyle& s : plate_styles())
        if (o.plate_style == s.name) style = &s;
    if (!style) {
        *error = check_plate_style(o.plate_style);
        return nullptr;
    }
    std::vector<CascadeDetector::Part> parts(1);
    if (!load(cascade_dir(o) + "/" + style->file, &parts[0], error)) return nullptr;
    parts[0].neighbours = 3;
    auto d = std::make_unique<CascadeDetector>(
        TrackKind::Plate, std::move(parts),
        cv::Size(o.min_plate_width, std::max(10, o.min_plate_width / 4)), o.scale);
    d->set_name(std::string("plate cascade (") + style->name + ")");
    return d;
}

}  // namespace kov::privacy
