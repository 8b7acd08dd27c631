#pragma once
// The neural-network models the finders use when they are installed (by
// scripts/install-privacy-models.sh, shipped by the package in share/kov-manager/models/).
// Each is known by its SHA-256 and is used only when its bytes match: a file that was changed,
// cut short or replaced is not fed to the network reader.
#include <string>

namespace kov::privacy {

struct ModelFile {
    const char* name;    // file name in the model folder
    const char* sha256;  // of the file as the install script writes it
    const char* what;    // for messages
};

// PaddleOCR's PP-OCRv4 text detector, its Clip nodes rewritten for OpenCV 4.6.
const ModelFile& text_detector_model();
// MediaPipe's BlazeFace (back camera, 256x256).
const ModelFile& face_detector_model();

// The folders looked in, first match wins: `dir` when not empty; else KOV_MODEL_DIR; else
// models/ beside the program, then ../share/kov-manager/models from it.
// The model's path, or empty with `why` saying it is not installed or does not match.
std::string find_model(const ModelFile& model, const std::string& dir, std::string* why);

}  // namespace kov::privacy
