#pragma once
// Values that travel between the engine's stages and out to the user interface.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/aligned_buffer.h"
#include "platform/calendar_time.h"

namespace kov {

// Packed date-time of an info chunk: year-2000 in bits 56..63, then month, day, hour, minute,
// second, and 16 bits of milliseconds.
using PackedDateTime = int64_t;

// The playback clock in milliseconds, shared by the player, source, transform and audio output.
using Clock = std::atomic<int64_t>;

// What the main view passes to the player's open (the player fills in the clock).
struct OpenParams {
    int32_t request_kind = 2;
    std::string path;          // record file, UTF-8
    int32_t file_marker = -1;  // -1: open the file at path; anything else: open no file
    int32_t source_kind = 2;   // 2: record file source
    Clock* clock = nullptr;
    void* window = nullptr;    // sound device owner; unused on this platform
};

// One video frame with its payload and per-frame data, from the source to the transform.
struct MediaSample {
    AlignedBuffer payload;  // payload_size bytes + 24 spare, 16-aligned
    uint32_t payload_size = 0;
    int32_t reserved0 = -1;
    int32_t reserved1 = 0;
    int32_t channel = 0;
    int64_t timestamp = 0;        // ms
    int64_t chunk_position = 0;   // offset just after the video chunk's magic
    int64_t info_position = 0;    // the info chunk read last before this chunk
    int64_t info_position_copy = 0;
    int32_t frame_rate = 0;
    char text[40] = {};
    CalendarTime date_time;
    int32_t gsensor_x = 0, gsensor_y = 0, gsensor_z = 0;  // raw bytes 0..255
    double speed = 0;       // knots
    double latitude = 0;    // degrees, -9 without a position
    double longitude = 0;
    int32_t status = 0;
    int32_t time_offset = 0;  // minutes added by the renderer
    int32_t extra_hour = 0;
    int32_t key_frame = 0;
    uint8_t clock_reset = 0;
    int64_t position_offset = 0;
    int32_t reserved2[2] = {0, 0};
    uint32_t record = 0;  // the open record it was read from (the player's serial)
};

// One decoded picture with the sample's data, handed to the render callback; valid during the
// call only.
struct FrameInfo {
    const uint8_t* const* planes = nullptr;  // Y, U, V (4:2:0)
    int32_t width = 0;
    int32_t height = 0;
    int32_t luma_stride = 0;
    int32_t chroma_stride = 0;
    int32_t channel = 0;
    int32_t picture_count = 1;
    CalendarTime date_time;
    char text[40] = {};
    int32_t time_offset = 0;
    int32_t extra_hour = 0;
    int32_t frame_rate = 0;
    int64_t chunk_position = 0;
    int64_t info_position = 0;
    int64_t info_position_copy = 0;
    int64_t timestamp = 0;
    int64_t position_offset = 0;
    int32_t field_picture = 0;
    int32_t reserved0 = 0;
    int32_t gsensor_x = 0, gsensor_y = 0, gsensor_z = 0;
    int32_t reserved1 = 0;
    double speed = 0;
    double latitude = 0;
    double longitude = 0;
    int32_t status = 0;
    int32_t reserved2 = 0;
    uint32_t record = 0;  // the sample's record
};

// Called for every presented picture, on the transform's decode or backward display thread.
using RenderCallback = void (*)(const FrameInfo& frame, void* context);

}  // namespace kov
