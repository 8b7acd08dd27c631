#pragma once
// The finders behind make_detectors (detector.h), one maker per backend.
#include <memory>
#include <string>

#include "privacy/detector.h"

namespace kov::privacy {

// OpenCV's frontal and profile face cascades; null with `error` for a missing file.
std::unique_ptr<IDetector> make_face_cascades(const DetectorOptions& o, std::string* error);
// The plate cascade of o.plate_style.
std::unique_ptr<IDetector> make_plate_cascade(const DetectorOptions& o, std::string* error);
// cv::FaceDetectorYN over o.onnx_face_model.
std::unique_ptr<IDetector> make_yunet_face(const DetectorOptions& o, std::string* error);
// Text regions of a plate's shape from the text detector model at `path`.
std::unique_ptr<IDetector> make_text_plates(const std::string& path, int width, std::string* error);
// BlazeFace over tiles of the picture, the model at `path`.
std::unique_ptr<IDetector> make_tiled_faces(const std::string& path, std::string* error);

}  // namespace kov::privacy
