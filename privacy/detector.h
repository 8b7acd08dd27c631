#pragma once
// Finding faces and plates in one picture. Backends: neural networks through cv::dnn when
// their models are installed (a text detector for plates of every style, BlazeFace for faces
// on rows of the picture), else OpenCV's cascades as Debian's opencv-data ships them (found
// at run time).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "privacy/tracks.h"

namespace kov::privacy {

struct Detection {
    TrackKind kind = TrackKind::Face;
    cv::Rect box;
    // From a finder whose single find is to be trusted (a model's score): its track is kept
    // even when found once only (a face found on one picture is still a face to hide).
    bool sure = false;
    float score = 0;  // the model's, where it gives one
};

// How the finds of a picture's parts become its finds (see IDetector::parts()); it holds
// nothing of a detector, so that any thread may call it.
using JoinParts = std::function<std::vector<Detection>(std::vector<Detection> parts, cv::Size picture)>;

class IDetector {
public:
    virtual ~IDetector() = default;
    virtual TrackKind kind() const = 0;
    // Which finder this is, as the JSON and the window name it ("text model", ...).
    virtual std::string name() const = 0;
    // Finds in the 8-bit luma picture.
    virtual std::vector<Detection> detect(const cv::Mat& luma) = 0;

    // A find in parts that threads can share (each with its own detector): parts() of them
    // for a picture of the size, each found by detect_part(), and joined by joiner() (in the
    // order of the parts, the same finds as detect()). parts() and joiner() read nothing a
    // find changes: any thread may call them.
    virtual int parts(cv::Size) const { return 1; }
    virtual std::vector<Detection> detect_part(const cv::Mat& luma, int) { return detect(luma); }
    virtual JoinParts joiner() const {
        return [](std::vector<Detection> found, cv::Size) { return found; };
    }
    // This finder looks on every finds_apart()-th find only (one that costs much, of things
    // the follower keeps well between its finds); its tracks count no miss on the others.
    virtual int finds_apart() const { return 1; }
};

// The plate cascades that are available, each trained on one plate style.
struct PlateStyle {
    const char* name;   // as --plate-style takes it
    const char* label;  // what it was trained on
    const char* file;   // in the cascade folder
};
const std::vector<PlateStyle>& plate_styles();
// Empty for a known style, else what is wrong ("'xx' is unknown (known: ru, ru16)").
std::string check_plate_style(const std::string& name);

// Which finder: the model when installed, else the cascades (Auto); the model or an error
// (Model); the cascades even when a model is there (Cascade).
enum class Finder { Auto, Model, Cascade };
// "auto", "model", "cascade"; false for anything else.
bool parse_finder(const std::string& text, Finder* out);

struct DetectorOptions {
    bool faces = true;
    bool plates = false;
    Finder finder = Finder::Auto;
    std::string plate_style = "ru";  // the plate cascade (see plate_styles())
    std::string onnx_face_model;     // a face model for cv::FaceDetectorYN instead of cascades
    std::string cascade_dir;         // empty: KOV_CASCADE_DIR, else /usr/share/opencv4
    std::string model_dir;           // empty: see find_model()
    int min_face = 40;               // smallest face for the cascades, pixels
    int min_plate_width = 60;
    double scale = 0.5;              // cascades run on the picture scaled by this
    int text_width = 512;            // the text model runs on the picture reduced to this width
};

// The detectors for the options; false with `error` naming a missing cascade or model file.
// `notes` (may be null) gets a line for each finder that fell back and what it then misses.
bool make_detectors(const DetectorOptions& options,
                    std::vector<std::unique_ptr<IDetector>>* out, std::string* error,
                    std::vector<std::string>* notes = nullptr);

// What each kind is found with: "faces: face model; plates: text model".
std::string finder_summary(const std::vector<std::unique_ptr<IDetector>>& detectors);

// Overlapping finds of one kind (two cascades, mirrored profiles) joined into one box.
std::vector<Detection> join_overlapping(std::vector<Detection> found, double min_overlap);

}  // namespace kov::privacy
