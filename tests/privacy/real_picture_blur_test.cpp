// The blur measured on records made from opencv-doc's street pictures with plates drawn in
// four styles and faces of 24 to 60 pixels: the share of each plate's or face's inner part
// blurred over every picture, and the share of the rest of the picture blurred. Each test says
// which finder it measured; the aims hold for the models, and the cascades' figures are
// printed when the models are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "privacy/clip_blur.h"
#include "tests/privacy/street_scenes.h"
#include "tests/support/fixtures.h"
#include "tools/synth/record_synth.h"

namespace kov::privacy {
namespace {

using test::Half;

struct Measured {
    test::BlurScore score;
    std::string finders;
    std::vector<std::string> worst;  // scenes below the aim, for the message
};

// Writes each scene as a record of `seconds` at `fps`, blurs it as `clip --blur` does and sums
// the scores.
Measured measure(const std::vector<test::MeasuredScene>& scenes, const DetectorOptions& det,
                 int width, int height, int seconds, int fps, double aim) {
    test::TempDir dir;
    Measured out;
    std::vector<std::unique_ptr<IDetector>> probe;
    std::string why;
    if (make_detectors(det, &probe, &why)) out.finders = finder_summary(probe);
    else ADD_FAILURE() << why;
    int n = 0;
    for (const test::MeasuredScene& m : scenes) {
        SynthOptions o;
        o.width = width;
        o.height = height;
        o.seconds = seconds;
        o.fps = fps;
        o.gps = false;
        o.audio = false;
        o.scene = m.scene;
        o.detail = kRecorderDetail;  // the recorder's fine noise, which finders must not take for faces
        const std::string rec = test::make_record(dir, o, "r" + std::to_string(n++) + ".doz");
        ClipBlurRequest req;
        req.files = {rec};
        req.find = true;
        req.stored = false;
        req.detector = det;
        ClipBlur hidden;
        EXPECT_TRUE(prepare_clip_blur(req, &hidden, &why)) << why;
        const int64_t pictures = int64_t(seconds) * fps;
        const test::BlurScore s =
            test::score_blur(hidden.records.empty() ? nullptr : hidden.records[0].get(), m,
                             pictures, width, height);
        if (s.recall() < aim)
            out.worst.push_back(m.name + " " + std::to_string(s.recall()));
        out.score.add(s);
    }
    return out;
}

std::vector<test::MeasuredScene> plate_scenes(Half half, int width, int height) {
    std::vector<test::MeasuredScene> out;
    int variant = 0;
    for (const std::string& bg_name : test::street_backgrounds(half)) {
        RgbPicture bg;
        std::string why;
        EXPECT_TRUE(load_rgb_picture(std::string(test::opencv_doc_data()) + "/" + bg_name, &bg, &why)) << why;
        for (test::PlateLook look : test::plate_looks()) {
            // 80 to 160 pixels at 640 x 480, in proportion at other sizes.
            const int plate = (80 + (variant * 27) % 81) * width / 640;
            out.push_back(test::plate_scene(bg, bg_name, look, plate, width, height, variant));
            ++variant;
        }
    }
    return out;
}

void report(const char* what, Half half, const Measured& m) {
    std::printf("%s, %s half (finder: %s): recall %.3f, rest blurred %.4f\n", what,
                half == Half::Tuning ? "tuning" : "check", m.finders.c_str(), m.score.recall(),
                m.score.false_share());
    for (const std::string& w : m.worst) std::printf("  below the aim: %s\n", w.c_str());
}

bool have_model(const DetectorOptions& d) {
    DetectorOptions o = d;
    o.finder = Finder::Model;
    std::vector<std::unique_ptr<IDetector>> det;
    std::string why;
    return make_detectors(o, &det, &why);
}

// The models as the build copied them beside the programs.
class ModelTest {
public:
    ModelTest() { setenv("KOV_MODEL_DIR", KOV_BIN_DIR "/models", 0); }
};

class PlateRecall : public ::testing::TestWithParam<std::tuple<Half, int>>, ModelTest {};

TEST_P(PlateRecall, PlatesOfFourStylesAreBlurredAndLittleElse) {
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/leuvenA.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    const auto [half, width] = GetParam();
    const int height = width == 640 ? 480 : 1024;
    DetectorOptions det;
    det.faces = false;
    det.plates = true;
    const Measured m = measure(plate_scenes(half, width, height), det, width, height, 3, 10, 0.95);
    report(width == 640 ? "plates 640x480" : "plates 1280x1024", half, m);
    if (!have_model(det)) GTEST_SKIP() << "the text model is not installed: measured " << m.finders;
    EXPECT_GE(m.score.recall(), 0.95);
    EXPECT_LE(m.score.false_share(), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Halves, PlateRecall,
                         ::testing::Combine(::testing::Values(Half::Tuning, Half::Check),
                                            ::testing::Values(640, 1280)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Half::Tuning ? "Tuning" : "Check") +
                                    std::to_string(std::get<1>(info.param));
                         });

std::vector<test::MeasuredScene> face_scenes(Half half, const std::vector<int>& sizes, int width,
                                             int height) {
    std::vector<test::MeasuredScene> out;
    const test::Head h = test::face_head(half);
    const RgbPicture head_file = test::doc_picture(h.file);
    EXPECT_GT(head_file.width, 0) << h.file;
    const RgbPicture head = crop_picture(head_file, h.crop.x, h.crop.y, h.crop.w, h.crop.h);
    for (const std::string& bg_name : test::street_backgrounds(half)) {
        const RgbPicture bg = test::doc_picture(bg_name);
        for (int size : sizes)
            out.push_back(test::face_scene(bg, head, h.face, bg_name + "/" + h.file, size, width, height));
    }
    return out;
}

class FaceRecall : public ::testing::TestWithParam<Half>, ModelTest {};

TEST_P(FaceRecall, FacesFrom24PixelsAt1280x1024AreBlurredAndLittleElse) {
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/messi5.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    const Half half = GetParam();
    DetectorOptions det;
    det.faces = true;
    det.plates = false;
    const Measured small = measure(face_scenes(half, {24, 30, 36}, 1280, 1024), det, 1280, 1024, 2, 10, 0.90);
    report("faces 24-36 px at 1280x1024", half, small);
    const Measured large = measure(face_scenes(half, {44, 52, 60}, 1280, 1024), det, 1280, 1024, 2, 10, 0.95);
    report("faces 44-60 px at 1280x1024", half, large);
    if (!have_model(det)) GTEST_SKIP() << "the face model is not installed: measured " << small.finders;
    test::BlurScore all = small.score;
    all.add(large.score);
    EXPECT_GE(all.recall(), 0.90);
    EXPECT_GE(large.score.recall(), 0.95);
    EXPECT_LE(all.false_share(), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Halves, FaceRecall, ::testing::Values(Half::Tuning, Half::Check),
                         [](const auto& info) {
                             return std::string(info.param == Half::Tuning ? "Tuning" : "Check");
                         });

}  // namespace
}  // namespace kov::privacy
