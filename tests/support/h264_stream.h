#pragma once
// A small H.264 stream encoded in memory with libx264, as the recorder writes its video.
#include <cstdint>
#include <vector>

namespace kov::test {

using H264Packet = std::vector<uint8_t>;

// The luma value the test pictures carry at (x, y) of frame n: a moving diagonal ramp.
uint8_t pattern_y(int x, int y, int n);

// Encodes `frames` pictures as the recorder does: one access unit per packet, no B-frames,
// stream headers repeated with every key frame (every `gop` pictures). Empty without libx264.
std::vector<H264Packet> encode_h264(int width, int height, int frames, int gop);

}  // namespace kov::test
