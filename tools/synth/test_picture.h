#pragma once
// The moving test picture of synthesized records: colour bars drifting right, a grey ramp
// drifting left, a marker sweeping across the bottom once a second, and the frame number and
// recording time written in large digits, so motion, its direction and dropped or repeated
// frames can be seen in the player.
#include <cstdint>
#include <vector>

#include "engine/engine_types.h"

struct AVFrame;

namespace kov {

class TestPicture {
public:
    TestPicture(int width, int height);
    // Draws picture `frame_number` (frame `index_in_second` of the second at `time`) into the
    // YUV 4:2:0 frame.
    void draw(AVFrame* frame, int64_t frame_number, int fps, const CalendarTime& time,
              int index_in_second);

    // Adds fine detail (noise of +-amplitude on the luma, new in every picture) that the
    // encoder cannot predict, as a real road scene gives: the bitrate rises with amplitude.
    static void add_detail(AVFrame* frame, int amplitude, uint64_t seed);

private:
    void text(AVFrame* frame, int x, int y, const char* s);
    int width_, height_, scale_;
    std::vector<uint8_t> row_y_, row_u_, row_v_;
};

}  // namespace kov
