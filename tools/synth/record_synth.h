#pragma once
// Writes record files the way the recorder does: one info chunk per second on a 2048-byte
// boundary, that second's video chunks (real H.264, one access unit per chunk, a key frame with
// SPS/PPS right after every info chunk) back to back, then that second's audio chunk.
// Used by tests, benchmarks and the demo folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "tools/synth/synth_scene.h"

namespace kov {

struct SynthOptions {
    enum Kind { Continuous, Sensor, Manual };
    // Extra acceleration on one axis (0 x, 1 y, 2 z) over `pictures` pictures from `picture`
    // (counted over the whole record), on top of the drive's.
    struct GPulse {
        int64_t picture = 0;
        int axis = 1;
        double g = 0;
        int pictures = 1;
    };

    int seconds = 10;               // length: one info chunk (and one audio chunk) per second
    int width = 640, height = 480;  // 640 x 480 or 1280 x 1024
    int fps = 30;                   // 1..60; the recorder uses 5, 10, 15 or 30
    CalendarTime start{2026, 12, 0, 18, 8, 30, 0, 0};  // local time of the first info chunk
    Kind kind = Continuous;
    bool gps = true;                  // false: every info chunk has an empty GPS field
    std::vector<int> no_fix_seconds;  // seconds (0-based) whose RMC sentence has status V
    bool audio = true;                // false: no audio chunks at all
    size_t junk_before = 0;           // bytes of noise before the first chunk (then padding)
    bool damaged_block = false;       // overwrite the 2048-byte block of the middle info chunk
    uint32_t seed = 1;                // noise, junk and damage bytes
    int highest_frame_index = -1;     // byte 13 of every info chunk; -1: fps - 1
    int quantiser = 0;                // H.264 QP, 1..51; 0: the default (28)
    // Fine detail (noise) in every picture, 0..64: 0 none (a few hundred kbit/s); the recorder's
    // bitrates come at kRecorderDetail (about 5.4 Mbit/s at 640 x 480, 21 at 1280 x 1024).
    int detail = 0;
    bool calm = false;                // a steady drive: no hard braking, no turn at the start
    // The recorder's clock: its zone's offset from UTC and how far it runs ahead of that
    // (seconds). The GPS sentences carry the true UTC: recording time - offset - drift.
    int utc_offset_minutes = 9 * 60;
    int clock_drift_s = 0;
    std::vector<GPulse> g_pulses;
    // Pictures of a background with a moving picture pasted on it instead of the test picture.
    std::shared_ptr<const SynthScene> scene;
};
inline constexpr int kRecorderDetail = 10;
// The detail that benchmarks synthesize with: KOV_BENCH_DETAIL (a number or "recorder"), else 0.
int bench_detail_from_environment();

// Where things went, for tests that check readers against the writer.
struct SynthReport {
    std::vector<int64_t> info_positions;    // chunk starts, one per second (a damaged one too)
    std::vector<int64_t> video_positions;   // chunk starts of every video chunk written
    std::vector<int64_t> audio_positions;   // chunk starts of the audio chunks
    std::vector<uint32_t> info_timestamps;  // timestamp field of each info chunk
    int key_frames = 0;                     // video chunks with the key frame magic
    int64_t first_chunk_position = 0;       // after the junk and its padding
    int64_t damaged_position = -1;          // start of the overwritten block, -1 none
    int damaged_second = -1;                // the second whose info chunk was overwritten
    int64_t file_size = 0;
};

// Writes the record file; the same options give the same bytes (for one libx264 build). On
// failure returns false with a message naming the file (the partial file is removed).
bool synthesize_record(const std::string& path, const SynthOptions& options, std::string* error,
                       SynthReport* report = nullptr);

// The recorder's file name for a recording: KIND_YYMMDD_HHMMSS.doz with KIND "CONT"
// (continuous), "EVTs" (sensor event) or "EVTp" (manual event), from the start time.
std::string record_file_name(const SynthOptions& options);

// Checks the options; empty when they can be synthesized, else what is wrong.
std::string check_synth_options(const SynthOptions& options);

// Calendar arithmetic shared by the synthesizer and its tests: the local time `seconds` after
// `start` (day of week and milliseconds are carried over unchanged).
CalendarTime add_seconds(const CalendarTime& start, int64_t seconds);

// NMEA checksum helpers: "$BODY*HH" with HH the XOR of BODY's bytes.
std::string nmea_with_checksum(const std::string& body);

// G.711 mu-law encoding of one 16-bit linear sample.
uint8_t linear_to_mulaw(int16_t sample);

}  // namespace kov
