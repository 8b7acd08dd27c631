/*
 * Builds one unbroken run of samples for the clip and encodes it on a worker thread. add() queues
 * chunks, and run() places each at its sample position, padding gaps and trimming overlaps, then
 * pads to the end and drains the encoder. next_ and samples_ belong to the thread; the queue,
 * packets and error are shared under m_.
 */
#include "trip/clip_sound.h"

#include <algorithm>

#include "engine/audio_play.h"
#include "engine/record_format.h"

namespace kov {

ClipSoundEncoder::ClipSoundEncoder(AacEncoder& encoder, int64_t start_ms, int64_t end_ms)
    : enc_(encoder),
      start_(start_ms),
      total_((end_ms - start_ms) * AacEncoder::kSampleRate / 1000),
      thread_(&ClipSoundEncoder::run, this) {}

ClipSoundEncoder::~ClipSoundEncoder() {
    {
        std::lock_guard lock(m_);
        finishing_ = true;
        queue_.clear();
    }
    cv_.notify_all();
    thread_.join();
}

void ClipSoundEncoder::add(int64_t ms, const uint8_t* mulaw) {
    {
        std::lock_guard lock(m_);
        queue_.push_back(Chunk{ms, std::vector<uint8_t>(mulaw, mulaw + kAudioPayloadSize)});
    }
    cv_.notify_all();
}

void ClipSoundEncoder::run() {
    std::vector<AvPacketPtr> packets;
    std::string why;
    bool ok = true;
    while (true) {
        Chunk c;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
            // Leaves only when the queue is empty, so chunks added before finishing are still
            // encoded.
            if (queue_.empty()) break;
            c = std::move(queue_.front());
            queue_.pop_front();
        }
        ok = place(c);
        if (!ok) break;
    }
    // Silence up to the end of the clip, then the encoder's last frames.
    if (ok && next_ < total_) ok = pad(total_ - next_);
    if (ok) ok = enc_.finish(&packets, &why);
    std::lock_guard lock(m_);
    for (auto& p : packets) done_.push_back(std::move(p));
    if (!ok) {
        failed_ = true;
        if (error_.empty()) error_ = why.empty() ? "sound encoding failed" : why;
    }
    finished_ = true;
    cv_.notify_all();
}

bool ClipSoundEncoder::place(const Chunk& c) {
    // Example: with next_ at 8000, a chunk falling at 7600 has skip 400, so its last 7600 samples
    // go in at 8000 and next_ becomes 15600. A chunk that begins before the clip gives a negative
    // position and is trimmed the same way.
    int64_t at = (c.ms - start_) * AacEncoder::kSampleRate / 1000;
    int64_t skip = 0;
    if (at < next_) {
        skip = next_ - at;
        at = next_;
    }
    // Nothing of the chunk is left after trimming, or it lies past the end; neither is an error.
    if (skip >= int64_t(kAudioPayloadSize) || at >= total_) return true;
    if (at > next_ && !pad(at - next_)) return false;
    const int64_t n = std::min<int64_t>(int64_t(kAudioPayloadSize) - skip, total_ - at);
    samples_.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) samples_[size_t(i)] = mulaw_to_linear(c.mulaw[size_t(skip + i)]);
    return encode_samples(n);
}

bool ClipSoundEncoder::pad(int64_t n) {
    samples_.assign(size_t(n), 0);
    return encode_samples(n);
}

bool ClipSoundEncoder::encode_samples(int64_t n) {
    next_ += n;
    std::vector<AvPacketPtr> packets;
    std::string why;
    const bool ok = enc_.encode(samples_.data(), size_t(n), &packets, &why);
    std::lock_guard lock(m_);
    for (auto& p : packets) done_.push_back(std::move(p));
    // Kept here because run() sees only the false result and would otherwise use its general
    // message.
    if (!ok) error_ = why;
    return ok;
}

}  // namespace kov
