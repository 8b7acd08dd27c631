// Which finder runs for each kind: the model when it is installed and matches, else the
// cascades, with a note saying what the cascades then miss.
#include <mutex>

#include <opencv2/core/utils/logger.hpp>

#include "privacy/detector_backends.h"
#include "privacy/model_files.h"

namespace kov::privacy {

bool parse_finder(const std::string& text, Finder* out) {
    if (text == "auto") *out = Finder::Auto;
    else if (text == "model") *out = Finder::Model;
    else if (text == "cascade") *out = Finder::Cascade;
    else return false;
    return true;
}

namespace {

// The model's finder, null with `why` when it is not to be used (absent, not matching, or
// the cascades were asked for).
template <typename Make>
std::unique_ptr<IDetector> from_model(const DetectorOptions& o, const ModelFile& model,
                                      Make make, std::string* why) {
    if (o.finder == Finder::Cascade) return nullptr;
    const std::string path = find_model(model, o.model_dir, why);
    if (path.empty()) return nullptr;
    return make(path, why);
}

}  // namespace

bool make_detectors(const DetectorOptions& o, std::vector<std::unique_ptr<IDetector>>* out,
                    std::string* error, std::vector<std::string>* notes) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR); });
    out->clear();
    auto add = [&](std::unique_ptr<IDetector> d) {
        if (!d) return false;
        out->push_back(std::move(d));
        return true;
    };
    if (o.faces) {
        if (!o.onnx_face_model.empty()) {
            if (!add(make_yunet_face(o, error))) return false;
        } else {
            std::string why;
            auto d = from_model(o, face_detector_model(), make_tiled_faces, &why);
            if (!d && o.finder == Finder::Model) {
                *error = why;
                return false;
            }
            if (!d) {
                if (!add(make_face_cascades(o, error))) return false;
                if (notes && o.finder == Finder::Auto)
                    notes->push_back("faces: " + why + "; the cascades find faces from about " +
                                     std::to_string(o.min_face) + " pixels only");
            } else {
                add(std::move(d));
            }
        }
    }
    if (o.plates) {
        std::string why;
        auto d = from_model(o, text_detector_model(),
                            [&](const std::string& p, std::string* e) { return make_text_plates(p, o.text_width, e); },
                            &why);
        if (!d && o.finder == Finder::Model) {
            *error = why;
            return false;
        }
        if (!d) {
            if (!add(make_plate_cascade(o, error))) return false;
            if (notes && o.finder == Finder::Auto)
                notes->push_back("plates: " + why + "; the plate cascade finds Russian plates only");
        } else {
            add(std::move(d));
        }
    }
    return true;
}

std::string finder_summary(const std::vector<std::unique_ptr<IDetector>>& detectors) {
    std::string faces, plates;
    for (const auto& d : detectors) {
        std::string& s = d->kind() == TrackKind::Plate ? plates : faces;
        s += (s.empty() ? "" : " + ") + d->name();
    }
    std::string out;
    if (!faces.empty()) out += "faces: " + faces;
    if (!plates.empty()) out += (out.empty() ? "" : "; ") + std::string("plates: ") + plates;
    return out;
}

}  // namespace kov::privacy
