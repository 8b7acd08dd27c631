#pragma once
// The record's sound (8000 samples a second, mono) to AAC with libavcodec's own encoder.
#include <cstdint>
#include <string>
#include <vector>

#include "trip/h264_stream.h"

namespace kov {

class AacEncoder {
public:
    static constexpr int kSampleRate = 8000;

    bool open(bool global_header, std::string* error);
    // Appends samples; whole frames are encoded as they fill. Packet pts count samples.
    bool encode(const int16_t* samples, size_t count, std::vector<AvPacketPtr>* out,
                std::string* error);
    // Encodes what is left (padded with silence) and drains the encoder.
    bool finish(std::vector<AvPacketPtr>* out, std::string* error);
    AVCodecContext* context() { return ctx_.get(); }
    int64_t samples_in() const { return samples_in_; }

private:
    bool send(AVFrame* frame, std::vector<AvPacketPtr>* out, std::string* error);
    AvCodecContextPtr ctx_;
    AvFramePtr frame_;
    std::vector<float> pending_;
    int64_t next_pts_ = 0;
    int64_t samples_in_ = 0;
};

}  // namespace kov
