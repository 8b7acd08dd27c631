#pragma once
// The video clip export: the pictures of one or more records, joined on one clock, into an MP4
// file with their sound as AAC. Pictures are copied as they are (lossless; the clip starts at
// the key frame at or before its start) or, with a painter, decoded, drawn on and encoded
// again with libx264 (exact start).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "trip/clip_timeline.h"

namespace kov {

// Draws on one decoded 4:2:0 picture in place; `frame` carries the picture's data as the
// player would hand it to the video window (no planes).
using OverlayPainter = std::function<void(uint8_t* const planes[3], const int strides[3],
                                          int width, int height, const FrameInfo& frame)>;

// Draws on one decoded picture knowing which it is: `record` indexes ClipRequest::files,
// `picture` the record's frame position list (the privacy blur's boxes are kept by it).
using PicturePainter = std::function<void(uint8_t* const planes[3], const int strides[3],
                                          int width, int height, size_t record,
                                          size_t picture)>;

struct ClipRequest {
    std::vector<std::string> files;  // in play order
    std::string out;
    ClipTime from, to;
    OverlayPainter painter;          // empty: copy the pictures
    PicturePainter before_painter;   // drawn before `painter`; set alone, it also re-encodes
    int crf = 20;                    // quality when encoding
    std::function<void(int64_t done, int64_t total)> progress;  // on the exporting thread
    const std::atomic<bool>* stop = nullptr;
};

struct ClipResult {
    enum Status { Done, BadInput, Stopped, Failed } status = Failed;
    std::string error;       // names the file
    int64_t pictures = 0;    // written
    int64_t first_ms = 0;    // clip start on the joined clock
    int64_t end_ms = 0;      // clip end on the joined clock
    bool audio = false;
};

// Writes request.out (through a temporary file beside it: nothing is left behind on failure
// or stop, and an earlier file of that name stays until the new one is complete).
ClipResult export_clip(const ClipRequest& request);

// The FrameInfo the player would give the window for a picture of a record (no planes).
FrameInfo frame_info_for(const TripRecord& trip, size_t picture);

}  // namespace kov
