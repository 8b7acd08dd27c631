// A clip exported with boxes to blur: inside the (grown) boxes the pictures differ strongly from
// the same clip exported without them, and everywhere else they match it.
#include <gtest/gtest.h>

#include <cmath>

#include "privacy/clip_blur.h"
#include "tests/support/fixtures.h"

namespace kov::privacy {
namespace {

// The clip's pictures as 8-bit grey, one vector per picture.
std::vector<std::vector<uint8_t>> grey_pictures(const std::string& mp4, const test::TempDir& dir,
                                                const std::string& name) {
    const std::string raw = dir.file(name);
    const test::RunResult r = test::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", mp4,
                                                 "-pix_fmt", "gray", "-f", "rawvideo", raw});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<uint8_t> bytes = test::read_file(raw);
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at + 640 * 480 <= bytes.size(); at += 640 * 480)
        out.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + 640 * 480));
    return out;
}

bool inside(const std::vector<Box>& boxes, int x, int y) {
    for (const Box& b : boxes)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
    return false;
}

TEST(BlurredClip, TheBoxesDifferFromTheOriginalAndTheRestMatchesIt) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    o.fps = 10;
    o.gps = false;
    const std::string rec = test::make_record(dir, o);

    ClipBlurRequest blur;
    blur.files = {rec};
    TrackSet given;
    given.record = rec;
    // Over the moving colour bars and the frame number; held 6 pictures past both ends.
    given.tracks.push_back({1, TrackKind::Manual, false, {{2, {100, 80, 120, 90}}, {8, {300, 200, 160, 120}}}});
    given.tracks.push_back({2, TrackKind::Plate, false, {{5, {20, 400, 100, 40}}}});
    blur.given = {given};
    blur.complete.hold = 6;
    ClipBlur hidden;
    std::string why;
    ASSERT_TRUE(prepare_clip_blur(blur, &hidden, &why)) << why;
    EXPECT_EQ(hidden.track_count, 2);

    ClipRequest req;
    req.files = {rec};
    req.out = dir.file("blurred.mp4");
    req.before_painter = hidden.painter();
    ClipResult r = export_clip(req);
    ASSERT_EQ(r.status, ClipResult::Done) << r.error;
    req.out = dir.file("plain.mp4");
    req.before_painter = [](uint8_t* const*, const int*, int, int, size_t, size_t) {};
    r = export_clip(req);
    ASSERT_EQ(r.status, ClipResult::Done) << r.error;

    const auto blurred = grey_pictures(dir.file("blurred.mp4"), dir, "b.raw");
    const auto plain = grey_pictures(dir.file("plain.mp4"), dir, "p.raw");
    ASSERT_EQ(blurred.size(), 20u);
    ASSERT_EQ(plain.size(), 20u);
    int with_boxes = 0;
    for (size_t p = 0; p < blurred.size(); ++p) {
        SCOPED_TRACE("picture " + std::to_string(p));
        const std::vector<Box> boxes = hidden.records[0]->hidden(int64_t(p), 640, 480);
        double in_diff = 0, out_error = 0;
        int64_t in_n = 0, out_n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const double d = double(blurred[p][size_t(y) * 640 + x]) - plain[p][size_t(y) * 640 + x];
                if (inside(boxes, x, y)) {
                    in_diff += std::abs(d);
                    ++in_n;
                } else {
                    out_error += d * d;
                    ++out_n;
                }
            }
        const double mse = out_error / double(out_n);
        const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
        EXPECT_GE(psnr, 35.0);
        if (in_n > 0) {
            ++with_boxes;
            EXPECT_GT(in_diff / double(in_n), 12.0);  // mean change per pixel inside the boxes
        }
    }
    // Pictures 0 to 14 carry the first track (2..8 held by 6), 19 none at all.
    EXPECT_EQ(with_boxes, 15);
    EXPECT_TRUE(hidden.records[0]->hidden(19, 640, 480).empty());
}

}  // namespace
}  // namespace kov::privacy
