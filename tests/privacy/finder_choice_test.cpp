// Which finder runs: the text model for plates when it is installed, the cascades when it is
// not or when asked; every command names the finder in its JSON, says on stderr what a
// fall-back misses, and refuses an unknown finder or plate style.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "privacy/detector.h"
#include "tests/privacy/street_scenes.h"
#include "tests/support/fixtures.h"
#include "tools/synth/record_synth.h"

namespace kov::privacy {
namespace {

const std::string kModels = KOV_BIN_DIR "/models";

bool model_installed() {
    DetectorOptions o;
    o.faces = false;
    o.plates = true;
    o.finder = Finder::Model;
    o.model_dir = kModels;
    std::vector<std::unique_ptr<IDetector>> d;
    std::string why;
    return make_detectors(o, &d, &why);
}

TEST(FinderChoice, TheModelIsUsedOnlyWhenItsBytesMatchAndTheCascadesOtherwise) {
    test::TempDir dir;
    DetectorOptions o;
    o.faces = false;
    o.plates = true;
    o.model_dir = dir.path();
    std::vector<std::unique_ptr<IDetector>> d;
    std::vector<std::string> notes;
    std::string why;
    // None installed: the cascade, with a note.
    ASSERT_TRUE(make_detectors(o, &d, &why, &notes)) << why;
    EXPECT_EQ(finder_summary(d), "plates: plate cascade (ru)");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("not installed"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("Russian plates only"), std::string::npos) << notes[0];
    // A file of that name with other bytes is not read.
    test::write_text_file(dir.file("text_detector.onnx"), "not a model");
    notes.clear();
    ASSERT_TRUE(make_detectors(o, &d, &why, &notes)) << why;
    EXPECT_EQ(finder_summary(d), "plates: plate cascade (ru)");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("not the expected model"), std::string::npos) << notes[0];
    o.finder = Finder::Model;
    EXPECT_FALSE(make_detectors(o, &d, &why));
    EXPECT_NE(why.find("text_detector.onnx"), std::string::npos) << why;

    if (!model_installed()) GTEST_SKIP() << "the text model is not installed in " << kModels;
    o.model_dir = kModels;
    o.finder = Finder::Auto;
    notes.clear();
    ASSERT_TRUE(make_detectors(o, &d, &why, &notes)) << why;
    EXPECT_EQ(finder_summary(d), "plates: text model");
    EXPECT_TRUE(notes.empty());
    o.finder = Finder::Cascade;
    o.plate_style = "ru16";
    ASSERT_TRUE(make_detectors(o, &d, &why, &notes)) << why;
    EXPECT_EQ(finder_summary(d), "plates: plate cascade (ru16)");
}

TEST(FinderChoice, DetectAndClipNameTheFinderAndRefuseUnknownChoices) {
    if (test::run_program({test::kovtool_path(), "clip", "--help"}).exit_code != 0)
        GTEST_SKIP() << "this kovtool has no clip command";
    if (!std::filesystem::exists(std::string(test::opencv_doc_data()) + "/leuvenA.jpg"))
        GTEST_SKIP() << "opencv-doc's pictures are not installed";
    test::TempDir dir;
    RgbPicture bg;
    std::string why;
    ASSERT_TRUE(load_rgb_picture(std::string(test::opencv_doc_data()) + "/leuvenA.jpg", &bg, &why));
    SynthOptions o;
    o.seconds = 1;
    o.fps = 10;
    o.gps = false;
    o.scene = test::plate_scene(bg, "leuvenA", test::PlateLook::Eu, 120, 640, 480, 0).scene;
    const std::string rec = test::make_record(dir, o);
    const std::string out = dir.file("out.mp4");
    setenv("KOV_MODEL_DIR", kModels.c_str(), 1);
    const bool model = model_installed();

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // in stdout (status 0) or stderr
    } const cases[] = {
        {{"detect", rec, "--plates", "--finder", "cascade", "--plate-style", "ru16"}, 0,
         "\"finders\": \"plates: plate cascade (ru16)\""},
        {{"clip", "--out", out, "--blur", "plates", "--finder", "cascade", rec}, 0,
         "\"finders\": \"plates: plate cascade (ru)\""},
        {{"clip", "--out", out, "--blur", "plates", rec}, 0,
         model ? "\"finders\": \"plates: text model\"" : "\"finders\": \"plates: plate cascade (ru)\""},
        {{"clip", "--out", out, "--blur", "plates", "--plate-style", "eu", rec}, 2,
         "plate style 'eu' is unknown (known: ru, ru16)"},
        {{"detect", rec, "--finder", "best"}, 2, "--finder: 'best' is not auto, model or cascade"},
        {{"clip", "--out", out, "--finder", "cascade", rec}, 2, "--finder needs --blur"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), test::kovtool_path());
        SCOPED_TRACE(argv[1] + " " + argv[argv.size() - 2]);
        const test::RunResult r = test::run_program(argv);
        EXPECT_EQ(r.exit_code, c.status) << r.err;
        const std::string& text = c.status == 0 ? r.out : r.err;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    // Without the models the clip still blurs with the cascades and says what they miss.
    setenv("KOV_MODEL_DIR", dir.path().c_str(), 1);
    const test::RunResult r = test::run_program({test::kovtool_path(), "clip", "--out", out,
                                                 "--blur", "plates", rec});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("the plate cascade finds Russian plates only"), std::string::npos) << r.err;
    const test::RunResult m = test::run_program({test::kovtool_path(), "detect", rec, "--plates",
                                                 "--finder", "model"});
    EXPECT_EQ(m.exit_code, 1);
    EXPECT_NE(m.err.find("text_detector.onnx) is not installed"), std::string::npos) << m.err;
    unsetenv("KOV_MODEL_DIR");
}

}  // namespace
}  // namespace kov::privacy
