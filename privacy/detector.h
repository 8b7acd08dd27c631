#pragma once
// Finding faces and plates in one picture. Backends: OpenCV's cascades as Debian's opencv-data
// ships them (found at run time), and an ONNX face model through cv::dnn when a file is given.
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "privacy/tracks.h"

namespace kov::privacy {

struct Detection {
    TrackKind kind = TrackKind::Face;
    cv::Rect box;
};

class IDetector {
public:
    virtual ~IDetector() = default;
    virtual TrackKind kind() const = 0;
    // Finds in the 8-bit luma picture.
    virtual std::vector<Detection> detect(const cv::Mat& luma) = 0;
};

// The plate cascades that are available, each trained on one plate style.
struct PlateStyle {
    const char* name;   // as --plate-style takes it
    const char* label;  // what it was trained on
    const char* file;   // in the cascade folder
};
const std::vector<PlateStyle>& plate_styles();

struct DetectorOptions {
    bool faces = true;
    bool plates = false;
    std::string plate_style = "ru";  // see plate_styles()
    std::string onnx_face_model;     // a face model for cv::FaceDetectorYN instead of cascades
    std::string cascade_dir;         // empty: KOV_CASCADE_DIR, else /usr/share/opencv4
    int min_face = 40;               // smallest face, pixels
    int min_plate_width = 60;
    double scale = 0.5;              // cascades run on the picture scaled by this
};

// The detectors for the options; false with `error` naming a missing cascade or model file.
bool make_detectors(const DetectorOptions& options,
                    std::vector<std::unique_ptr<IDetector>>* out, std::string* error);

// Overlapping finds of one kind (two cascades, mirrored profiles) joined into one box.
std::vector<Detection> join_overlapping(std::vector<Detection> found, double min_overlap);

}  // namespace kov::privacy
