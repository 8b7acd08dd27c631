#pragma once
// The pictures of a burnt-in clip drawn on and encoded on a thread of their own, so that
// reading and decoding the next pictures goes on meanwhile.
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "trip/encoder_thread_output.h"
#include "trip/h264_stream.h"

namespace kov {

class ClipPainterThread : public EncoderThreadOutput {
public:
    using Painter = std::function<void(uint8_t* const planes[3], const int strides[3], int width,
                                       int height, const FrameInfo& frame, size_t record,
                                       size_t picture)>;
    // The painter is called on the thread only, one picture at a time.
    ClipPainterThread(H264Encoder& encoder, Painter painter);
    ~ClipPainterThread();  // stops the thread (pictures not yet encoded are dropped)
    ClipPainterThread(const ClipPainterThread&) = delete;
    ClipPainterThread& operator=(const ClipPainterThread&) = delete;

    // A decoded picture (picture `picture` of record `record`) to draw on and encode with pts
    // (ms); waits while many are queued.
    void push(AvFramePtr frame, const FrameInfo& info, int64_t pts, size_t record = 0,
              size_t picture = 0);
    // take() hands out the packets so far; finish() encodes everything pushed and drains the
    // encoder. Either is false (with the message) once drawing or encoding failed.

private:
    struct Item {
        AvFramePtr frame;
        FrameInfo info;
        int64_t pts = 0;
        size_t record = 0, picture = 0;
    };
    static constexpr size_t kMaxQueued = 6;
    void run();

    H264Encoder& encoder_;
    Painter painter_;
    std::deque<Item> queue_;
    std::thread thread_;
};

}  // namespace kov
