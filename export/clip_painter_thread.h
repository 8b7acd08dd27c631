#pragma once
// The pictures of a burnt-in clip drawn on and encoded on a thread of their own, so that
// reading and decoding the next pictures goes on meanwhile.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "export/h264_stream.h"

namespace kov {

class ClipPainterThread {
public:
    using Painter = std::function<void(uint8_t* const planes[3], const int strides[3], int width,
                                       int height, const FrameInfo& frame)>;
    // The painter is called on the thread only, one picture at a time.
    ClipPainterThread(H264Encoder& encoder, Painter painter);
    ~ClipPainterThread();  // stops the thread (pictures not yet encoded are dropped)
    ClipPainterThread(const ClipPainterThread&) = delete;
    ClipPainterThread& operator=(const ClipPainterThread&) = delete;

    // A decoded picture to draw on and encode with pts (ms); waits while many are queued.
    void push(AvFramePtr frame, const FrameInfo& info, int64_t pts);
    // The packets encoded so far; false (with the message) once drawing or encoding failed.
    bool take(std::vector<AvPacketPtr>* out, std::string* error);
    // Encodes everything pushed, drains the encoder; the last packets.
    bool finish(std::vector<AvPacketPtr>* out, std::string* error);

private:
    struct Item {
        AvFramePtr frame;
        FrameInfo info;
        int64_t pts = 0;
    };
    static constexpr size_t kMaxQueued = 6;
    void run();

    H264Encoder& encoder_;
    Painter painter_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::vector<AvPacketPtr> done_;
    bool finishing_ = false, finished_ = false, failed_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace kov
