// A record's key picture made small in colour: the synthesizer's colour bars keep their colours
// as the video window's converter gives them, and a key picture decoded alone is the same as
// decoded with its group.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/color_converter.h"
#include "tests/support/fixtures.h"
#include "trip/picture_planes.h"
#include "trip/record_pictures.h"

namespace kov {
namespace {

struct Yuv {
    uint8_t y, u, v;
};

// The video window's colour for a flat patch of one YUV value (B, G, R).
std::vector<int> window_colour(Yuv c) {
    constexpr int w = 16, h = 2;
    std::vector<uint8_t> y(w * h, c.y), u(w * h / 4, c.u), v(w * h / 4, c.v);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    CColorConverter converter;
    converter.force_routine(CColorConverter::Routine::Vector);
    EXPECT_TRUE(converter.init(w, h));
    const uint8_t* bgr = converter.convert(w, w / 2, planes, w, h);
    if (!bgr) return {};
    return {bgr[0], bgr[1], bgr[2]};
}

TEST(PictureColour, TheSmallKeyPictureKeepsTheColourBars) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 10;
    const std::string path = test::make_record(dir, o);
    RecordPictures pictures(RecordPictures::Planes::Colour);
    std::string error;
    ASSERT_TRUE(pictures.open(path, &error)) << error;
    ASSERT_EQ(pictures.width(), 640);
    PicturePlanes planes;
    ASSERT_TRUE(pictures.key_picture(0, &planes));
    constexpr int kW = 128, kH = 96;
    std::vector<uint32_t> small(kW * kH);
    ASSERT_TRUE(scale_to_rgb32(planes, kW, kH, reinterpret_cast<uint8_t*>(small.data()), kW * 4));

    // The first picture's eight bars, an eighth of the width each, above the digits.
    struct Bar {
        const char* name;
        Yuv yuv;
    };
    const Bar bars[] = {{"white", {235, 128, 128}}, {"yellow", {210, 16, 146}},
                        {"cyan", {170, 166, 16}},   {"green", {145, 54, 34}},
                        {"magenta", {106, 202, 222}}, {"red", {81, 90, 240}},
                        {"blue", {41, 240, 110}},   {"black", {16, 128, 128}}};
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(bars[b].name);
        const uint32_t px = small[size_t(5 * kW + b * kW / 8 + kW / 16)];
        const std::vector<int> want = window_colour(bars[b].yuv);
        ASSERT_EQ(want.size(), 3u);
        const int got[3] = {int(px & 0xFF), int((px >> 8) & 0xFF), int((px >> 16) & 0xFF)};
        EXPECT_EQ(px >> 24, 0xFFu) << "opaque";
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[size_t(k)], 8) << "channel " << "BGR"[k];
    }

    // Picture 10 opens the next second: alone it decodes to the same bytes as with its group.
    RecordPictures grouped(RecordPictures::Planes::Colour);
    ASSERT_TRUE(grouped.open(path, &error)) << error;
    PicturePlanes alone, with_group;
    EXPECT_FALSE(pictures.key_picture(11, &alone)) << "not a key picture";
    ASSERT_TRUE(pictures.key_picture(10, &alone));
    ASSERT_TRUE(grouped.picture(12, &with_group));  // decodes the whole group of 10
    ASSERT_TRUE(grouped.picture(10, &with_group));
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? 480 : 240, bytes = p == 0 ? 640 : 320;
        for (int r = 0; r < rows; ++r)
            ASSERT_EQ(std::memcmp(alone.data[p] + r * alone.stride[p],
                                  with_group.data[p] + r * with_group.stride[p], size_t(bytes)),
                      0)
                << "plane " << p << " row " << r;
    }
}

}  // namespace
}  // namespace kov
