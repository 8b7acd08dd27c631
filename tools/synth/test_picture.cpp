/*
 * Paints a synthetic picture straight into the planes of a YUV 4:2:0 frame; a separate call can
 * roughen its luma with repeatable noise. TestPicture::draw builds one row of the bars or the ramp
 * in the row buffers and copies it down the band, then adds the bottom strip with fill and the
 * digits with text. It repaints the whole frame and computes all motion from its arguments, so
 * pictures can be drawn in any order.
 */
#include "tools/synth/test_picture.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace kov {

namespace {

struct Yuv {
    uint8_t y, u, v;
};
// White, yellow, cyan, green, magenta, red, blue, black (BT.601, limited range).
constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                          {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

// 5 x 7 glyphs, one byte per row, bit 4 leftmost.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'>', {0x10, 0x08, 0x04, 0x02, 0x04, 0x08, 0x10}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

const Glyph* glyph(char c) {
    for (const auto& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// Chroma is written at half resolution, so x0, y0, w and h should be even for the colour to cover
// the same area as the luma. Nothing is clipped: the box must lie inside the frame.
void fill(AVFrame* f, int x0, int y0, int w, int h, Yuv c) {
    for (int y = y0; y < y0 + h; ++y) std::memset(f->data[0] + y * f->linesize[0] + x0, c.y, w);
    for (int y = y0 / 2; y < (y0 + h) / 2; ++y) {
        std::memset(f->data[1] + y * f->linesize[1] + x0 / 2, c.u, w / 2);
        std::memset(f->data[2] + y * f->linesize[2] + x0 / 2, c.v, w / 2);
    }
}

}  // namespace

TestPicture::TestPicture(int width, int height)
    : width_(width),
      height_(height),
      scale_(height >= 1024 ? 10 : 5),
      row_y_(width),
      row_u_(width / 2),
      row_v_(width / 2) {}

// Each character takes a cell 6 units wide, 5 for the glyph and 1 for the gap. The black box
// behind it has a one-unit margin and neutral chroma, so raising only the luma to 235 gives white.
// A character without a glyph leaves its cell black.
void TestPicture::text(AVFrame* f, int x, int y, const char* s) {
    const int cell = 6 * scale_;
    const int len = int(std::strlen(s));
    fill(f, x - scale_, y - scale_, (len * cell + scale_ + 1) & ~1, (9 * scale_) & ~1,
         {16, 128, 128});
    for (int i = 0; i < len; ++i) {
        const Glyph* g = glyph(s[i]);
        if (!g) continue;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (g->rows[r] & (0x10 >> c))
                    for (int dy = 0; dy < scale_; ++dy)
                        std::memset(f->data[0] + (y + r * scale_ + dy) * f->linesize[0] + x +
                                        i * cell + c * scale_,
                                    235, scale_);
    }
}

void TestPicture::draw(AVFrame* f, int64_t frame_number, int fps, const CalendarTime& time,
                       int index_in_second) {
    const int w = width_, h = height_;
    // Everything drifts by an eighth of the width per second.
    const int shift = int((frame_number * w / 8 / fps) % w);
    const int bar_w = w / 8;
    const int bars_h = (h * 3 / 5) & ~1, ramp_h = (h / 4) & ~1, bottom = bars_h + ramp_h;

    for (int x = 0; x < w; ++x) {
        // At 640 wide and 30 fps, picture 30 has shift 80, one bar: x 0 takes (0 - 80 + 640) / 80
        // = bar 7 and white starts at x 80, so the bars move right. The width must divide by 8, or
        // the index could reach 8.
        const Yuv& c = kBars[((x - shift + w) % w) / bar_w];
        row_y_[x] = c.y;
        if (!(x & 1)) row_u_[x / 2] = c.u, row_v_[x / 2] = c.v;
    }
    for (int y = 0; y < bars_h; ++y) std::memcpy(f->data[0] + y * f->linesize[0], row_y_.data(), w);
    for (int y = 0; y < bars_h / 2; ++y) {
        std::memcpy(f->data[1] + y * f->linesize[1], row_u_.data(), w / 2);
        std::memcpy(f->data[2] + y * f->linesize[2], row_v_.data(), w / 2);
    }

    // Adding shift where the bars subtract it makes the ramp move left. At 640 wide the values run
    // from 16 to 234, inside the limited range.
    for (int x = 0; x < w; ++x) row_y_[x] = uint8_t(16 + ((x + shift) % w) * 219 / w);
    for (int y = bars_h; y < bottom; ++y)
        std::memcpy(f->data[0] + y * f->linesize[0], row_y_.data(), w);
    for (int y = bars_h / 2; y < bottom / 2; ++y) {
        std::memset(f->data[1] + y * f->linesize[1], 128, w / 2);
        std::memset(f->data[2] + y * f->linesize[2], 128, w / 2);
    }

    fill(f, 0, bottom, w, h - bottom, {40, 128, 128});
    for (int k = 0; k < fps; ++k)  // one tick per frame of the second
        fill(f, (k * w / fps) & ~1, bottom, 2, 8, {180, 128, 128});
    const int marker_w = (w / fps) & ~1;
    // index_in_second must be below fps to keep the marker in the frame: at 640 wide and 30 fps,
    // index 29 puts it at x 618, 18 wide. It starts 10 rows down to leave the 8-row ticks visible.
    fill(f, (index_in_second * w / fps) & ~1, bottom + 10, marker_w > 2 ? marker_w - 2 : 2,
         (h - bottom - 12) & ~1, {200, 90, 200});

    // Centred in the bars, clear of the player's overlay along the top edge.
    const int cell = 6 * scale_;
    auto centred = [&](const char* s) { return (w / 2 - int(std::strlen(s)) * cell / 2) & ~1; };
    const int text_y = (bars_h / 2 - 10 * scale_) & ~1;
    char line[40];
    std::snprintf(line, sizeof line, "#%06lld", static_cast<long long>(frame_number));
    text(f, centred(line), text_y, line);
    std::snprintf(line, sizeof line, "%02d:%02d:%02d+%02d", time.hour, time.minute, time.second,
                  index_in_second);
    text(f, centred(line), text_y + 10 * scale_, line);
    text(f, w - 8 * scale_, 2 * scale_, ">");
}

void TestPicture::add_detail(AVFrame* f, int amplitude, uint64_t seed) {
    if (amplitude <= 0) return;
    // The + 1 keeps seed 0 from giving a zero state, which xorshift could never leave.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;  // xorshift64: fast and the same every run
    const int span = 2 * amplitude + 1;
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int i = 0; i < f->width; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // With amplitude 10, span is 21 and the offset runs from -10 to 10. The clamp below
            // keeps very bright and dark areas within 16..235.
            const int v = row[i] + int(x % uint64_t(span)) - amplitude;
            row[i] = uint8_t(v < 16 ? 16 : v > 235 ? 235 : v);
        }
    }
}

}  // namespace kov
