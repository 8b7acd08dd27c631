#pragma once
// The clip's sound: each record's audio chunks placed on the joined clock (gaps filled with
// silence, overlaps and everything outside the clip dropped) and encoded to AAC on a thread
// of its own, beside the pictures.
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "trip/aac_encoder.h"
#include "trip/encoder_thread_output.h"

namespace kov {

class ClipSoundEncoder : public EncoderThreadOutput {
public:
    // Encodes the sound of [start_ms, end_ms) on the joined clock with `encoder` (opened).
    ClipSoundEncoder(AacEncoder& encoder, int64_t start_ms, int64_t end_ms);
    ~ClipSoundEncoder();  // stops the thread
    ClipSoundEncoder(const ClipSoundEncoder&) = delete;
    ClipSoundEncoder& operator=(const ClipSoundEncoder&) = delete;

    // One audio chunk (8000 mu-law bytes, copied) starting at `ms` on the joined clock.
    void add(int64_t ms, const uint8_t* mulaw);
    // take() hands out the packets so far; finish() encodes everything added and silence up to
    // the end and drains the encoder. Either is false (with the message) once encoding failed.

private:
    struct Chunk {
        int64_t ms;
        std::vector<uint8_t> mulaw;
    };
    void run();
    bool place(const Chunk& c);
    bool pad(int64_t n);
    bool encode_samples(int64_t n);  // the first n of samples_

    AacEncoder& enc_;
    const int64_t start_, total_;
    int64_t next_ = 0;  // samples placed
    std::vector<int16_t> samples_;

    std::deque<Chunk> queue_;
    std::thread thread_;
};

}  // namespace kov
