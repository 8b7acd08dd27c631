// The blur measured on records made from opencv-doc's street pictures with plates drawn in
// four styles and faces of 24 to 60 pixels: the share of each plate's or face's inner part
// blurred over every picture, and the share of the rest of the picture blurred. Each test says
// which finder it measured; the aims hold for the models, and the cascades' figures are
// printed when the models are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/privacy/street_scenes.h"
#include "tests/support/fixtures.h"

namespace kov::privacy {
namespace {

using test::Half;

// Measures in a temporary folder; a record that could not be made or blurred fails the test.
test::Measured measure(const std::vector<test::MeasuredScene>& scenes, const DetectorOptions& det,
                       int width, int height, int seconds, int fps, double aim,
                       int detail = kRecorderDetail) {
    test::TempDir dir;
    test::Measured m =
        test::measure_blur(scenes, det, width, height, seconds, fps, aim, dir.path(), detail);
    EXPECT_TRUE(m.error.empty()) << m.error;
    return m;
}

void report(const char* what, Half half, const test::Measured& m) {
    std::printf("%s, %s half (finder: %s): recall %.3f, rest blurred %.4f\n", what,
                half == Half::Tuning ? "tuning" : "check", m.finders.c_str(), m.score.recall(),
                m.score.false_share());
    for (const std::string& w : m.below) std::printf("  below the aim: %s\n", w.c_str());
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

// (half, width, pictures a second): at 30 the followers step every other picture.
class PlateRecall : public ::testing::TestWithParam<std::tuple<Half, std::pair<int, int>>>, ModelTest {};

TEST_P(PlateRecall, PlatesOfFourStylesAreBlurredAndLittleElse) {
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/leuvenA.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    const Half half = std::get<0>(GetParam());
    const auto [width, fps] = std::get<1>(GetParam());
    const int height = width == 640 ? 480 : 1024;
    DetectorOptions det;
    det.faces = false;
    det.plates = true;
    const test::Measured m = measure(test::plate_scenes(half, width, height), det, width, height, 3, fps, 0.95);
    const std::string what = std::to_string(width) + "x" + std::to_string(height) + " plates, " +
                             std::to_string(fps) + " pictures a second";
    report(what.c_str(), half, m);
    if (!have_model(det)) GTEST_SKIP() << "the text model is not installed: measured " << m.finders;
    EXPECT_GE(m.score.recall(), 0.95);
    EXPECT_LE(m.score.false_share(), 0.03);
}

std::string plate_case_name(const ::testing::TestParamInfo<PlateRecall::ParamType>& info) {
    const auto [width, fps] = std::get<1>(info.param);
    return std::string(std::get<0>(info.param) == Half::Tuning ? "Tuning" : "Check") +
           std::to_string(width) + "At" + std::to_string(fps);
}

INSTANTIATE_TEST_SUITE_P(Halves, PlateRecall,
                         ::testing::Combine(::testing::Values(Half::Tuning, Half::Check),
                                            ::testing::Values(std::pair{640, 10}, std::pair{1280, 10},
                                                              std::pair{640, 30})),
                         plate_case_name);

// The real plate of licenseplate_motion.jpg, smeared by motion into the bumper's edge: the
// photo as a record (its plate pasted over itself, so that the measure knows where it is),
// without added noise: the photo's own is real. (With the recorder's noise on top, the model
// takes the whole bumper for one line of text, too wide for a plate, and misses it.)
TEST(RealPlate, TheMotionSmearedPlateOfARealPhotoIsBlurred) {
    ModelTest models;
    const RgbPicture photo = test::doc_picture("licenseplate_motion.jpg");
    if (photo.width == 0) GTEST_SKIP() << "opencv-doc's pictures are not installed";
    DetectorOptions det;
    det.faces = false;
    det.plates = true;
    if (!have_model(det)) GTEST_SKIP() << "the text model is not installed: the cascades miss it";
    test::MeasuredScene m;
    m.name = "licenseplate_motion.jpg";
    m.scene = std::make_shared<SynthScene>();
    m.scene->background = photo;
    // The plate in the 600 x 482 photo, and where it lands in the 640 x 480 record.
    m.scene->sprite = crop_picture(photo, 240, 228, 110, 60);
    const ScenePlace at{240 * 640 / 600, 228 * 480 / 482, 110 * 640 / 600};
    m.scene->from = m.scene->to = at;
    m.part = SceneBox{0, 0, 110, 60};
    const test::Measured r = measure({m}, det, 640, 480, 2, 10, 0.95, 0);
    std::printf("real plate (finder: %s): recall %.3f, rest blurred %.4f\n", r.finders.c_str(),
                r.score.recall(), r.score.false_share());
    EXPECT_GE(r.score.recall(), 0.95);
    // The bumper's edge, run together with it, is hidden too (about a fifth of the rest), but
    // not the car.
    EXPECT_LE(r.score.false_share(), 0.25);
}

class FaceRecall : public ::testing::TestWithParam<Half>, ModelTest {};

TEST_P(FaceRecall, FacesFrom24PixelsAt1280x1024AreBlurredAndLittleElse) {
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/messi5.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    const Half half = GetParam();
    DetectorOptions det;
    det.faces = true;
    det.plates = false;
    const test::Measured small = measure(test::face_scenes(half, {24, 30, 36}, 1280, 1024), det, 1280, 1024, 2, 10, 0.90);
    report("faces 24-36 px at 1280x1024", half, small);
    const test::Measured large = measure(test::face_scenes(half, {44, 52, 60}, 1280, 1024), det, 1280, 1024, 2, 10, 0.95);
    report("faces 44-60 px at 1280x1024", half, large);
    if (!have_model(det)) GTEST_SKIP() << "the face model is not installed: measured " << small.finders;
    test::BlurScore all = small.score;
    all.add(large.score);
    EXPECT_GE(all.recall(), 0.90);
    EXPECT_GE(large.score.recall(), 0.95);
    EXPECT_LE(all.false_share(), 0.03);
}

// At 640x480: faces from 24 pixels (the face model's rows run on the picture reduced by a
// tenth there) and someone crossing close ahead, a face too big for a row, found in the whole
// picture reduced. (For the close faces the share of the rest blurred is the head's margin:
// not measured.)
TEST_P(FaceRecall, FacesAt640x480FromSmallToCloseAreBlurred) {
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/messi5.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    DetectorOptions det;
    det.faces = true;
    det.plates = false;
    const test::Measured small =
        measure(test::face_scenes(GetParam(), {24, 30, 36}, 640, 480), det, 640, 480, 2, 10, 0.90);
    report("faces 24-36 px at 640x480", GetParam(), small);
    const test::Measured close =
        measure(test::close_face_scenes(GetParam(), {100, 140, 180}, 640, 480), det, 640, 480, 2, 10, 0.95);
    report("faces 100-180 px at 640x480", GetParam(), close);
    if (!have_model(det)) GTEST_SKIP() << "the face model is not installed: measured " << small.finders;
    EXPECT_GE(small.score.recall(), 0.90);
    EXPECT_LE(small.score.false_share(), 0.03);
    EXPECT_GE(close.score.recall(), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Halves, FaceRecall, ::testing::Values(Half::Tuning, Half::Check),
                         [](const auto& info) {
                             return std::string(info.param == Half::Tuning ? "Tuning" : "Check");
                         });

}  // namespace
}  // namespace kov::privacy
