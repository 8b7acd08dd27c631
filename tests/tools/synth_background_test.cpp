// The synthesizer's background pictures: JPEG, PNG (any of its colour types) and PPM.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tools/synth/synth_scene.h"

namespace kov {
namespace {

bool write_png(const std::string& path, int w, int h, png_uint_32 format, const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = format;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

TEST(SynthBackground, PngLoadsAsRgbLikeTheSamePpm) {
    test::TempDir dir;
    // 2 x 2: red, green / blue, white.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ASSERT_TRUE(write_png(dir.file("rgb.png"), 2, 2, PNG_FORMAT_RGB, rgb));
    std::string ppm = "P6\n2 2\n255\n";
    ppm.append(rgb.begin(), rgb.end());
    test::write_text_file(dir.file("rgb.ppm"), ppm);
    RgbPicture from_png, from_ppm;
    std::string error;
    ASSERT_TRUE(load_rgb_picture(dir.file("rgb.png"), &from_png, &error)) << error;
    ASSERT_TRUE(load_rgb_picture(dir.file("rgb.ppm"), &from_ppm, &error)) << error;
    EXPECT_EQ(from_png.width, 2);
    EXPECT_EQ(from_png.height, 2);
    EXPECT_EQ(from_png.rgb, rgb);
    EXPECT_EQ(from_png.rgb, from_ppm.rgb);

    // Grey with alpha: the grey over black, as RGB.
    ASSERT_TRUE(write_png(dir.file("ga.png"), 2, 1, PNG_FORMAT_GA, {200, 255, 200, 0}));
    RgbPicture ga;
    ASSERT_TRUE(load_rgb_picture(dir.file("ga.png"), &ga, &error)) << error;
    ASSERT_EQ(ga.rgb.size(), 6u);
    EXPECT_GT(ga.rgb[0], 150);  // opaque grey stays light (sRGB to linear and back)
    EXPECT_EQ(ga.rgb[0], ga.rgb[1]);
    EXPECT_EQ(ga.rgb[3], 0);    // transparent: black
}

TEST(SynthBackground, ABrokenOrUnknownPictureIsNamedWithWhy) {
    test::TempDir dir;
    ASSERT_TRUE(write_png(dir.file("whole.png"), 4, 4, PNG_FORMAT_RGB, std::vector<uint8_t>(48, 90)));
    std::vector<uint8_t> bytes = test::read_file(dir.file("whole.png"));
    bytes.resize(bytes.size() / 2);
    test::write_file(dir.file("cut.png"), bytes);
    test::write_text_file(dir.file("notes.png"), "not a picture");
    for (const char* name : {"cut.png", "notes.png"}) {
        RgbPicture p;
        std::string error;
        EXPECT_FALSE(load_rgb_picture(dir.file(name), &p, &error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    // The command takes a PNG background.
    const test::RunResult r = test::kovtool({"synth", dir.file("out.doz"), "--length", "1", "--fps", "5",
                                             "--no-audio", "--background", dir.file("whole.png")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(test::file_exists(dir.file("out.doz")));
}

}  // namespace
}  // namespace kov
