/*
 * Draws on decoded pictures and encodes them on one worker thread. push() queues a frame, run()
 * paints and encodes it without holding the lock, and the packets gather in done_ for the
 * exporting thread to collect. The queue, flags and packets are shared under m_, and cv_ signals
 * each change.
 */
#include "trip/clip_painter_thread.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace kov {

// thread_ is the last member declared, so the queue and painter exist before run() starts.
ClipPainterThread::ClipPainterThread(H264Encoder& encoder, Painter painter)
    : encoder_(encoder), painter_(std::move(painter)), thread_(&ClipPainterThread::run, this) {}

ClipPainterThread::~ClipPainterThread() {
    {
        std::lock_guard lock(m_);
        finishing_ = true;
        failed_ = failed_ || !finished_;  // an early end: nothing more is encoded
        queue_.clear();
    }
    cv_.notify_all();
    thread_.join();
}

void ClipPainterThread::push(AvFramePtr frame, const FrameInfo& info, int64_t pts,
                             size_t record, size_t picture) {
    std::unique_lock lock(m_);
    // The limit of 6 bounds the memory held in raw frames. A failure also ends the wait, as
    // nothing would empty the queue any more, and the frame is then dropped.
    cv_.wait(lock, [&] { return queue_.size() < kMaxQueued || failed_; });
    if (failed_) return;
    queue_.push_back(Item{std::move(frame), info, pts, record, picture});
    cv_.notify_all();
}

void ClipPainterThread::run() {
    std::string why;
    bool ok = true;
    std::vector<AvPacketPtr> packets;
    while (ok) {
        Item item;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
            if (queue_.empty() || failed_) break;
            item = std::move(queue_.front());
            queue_.pop_front();
            cv_.notify_all();
        }
        AVFrame* f = item.frame.get();
        // The decoder may still refer to its picture: drawn on a copy then.
        if (av_frame_make_writable(f) < 0) {
            why = "out of memory";
            ok = false;
            break;
        }
        uint8_t* planes[3] = {f->data[0], f->data[1], f->data[2]};
        const int strides[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
        painter_(planes, strides, f->width, f->height, item.info, item.record, item.picture);
        f->pts = item.pts;
        // Clears the type left by the decoder so that the encoder chooses its own key frames.
        f->pict_type = AV_PICTURE_TYPE_NONE;
        ok = encoder_.encode(f, &packets, &why);
        std::lock_guard lock(m_);
        for (auto& p : packets) done_.push_back(std::move(p));
        packets.clear();
    }
    bool stopped_early;
    {
        std::lock_guard lock(m_);
        stopped_early = failed_;
    }
    // A null frame drains the encoder's delayed packets; this is skipped after an early end.
    if (ok && !stopped_early) ok = encoder_.encode(nullptr, &packets, &why);
    std::lock_guard lock(m_);
    for (auto& p : packets) done_.push_back(std::move(p));
    if (!ok) {
        failed_ = true;
        error_ = why;
    }
    finished_ = true;
    cv_.notify_all();
}

}  // namespace kov
