#pragma once
// H.264 access units as the recorder stores them (Annex B, parameter sets before every key
// frame), and the libavcodec decoder and libx264 encoder the clip export uses.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kov {

// The sequence and picture parameter sets of an access unit, each after a 4-byte start code;
// empty when it has no SPS or no PPS.
std::vector<uint8_t> annexb_parameter_sets(const uint8_t* data, size_t size);

// The MP4 form of the parameter sets (an avcC record with 4-byte lengths); empty when they
// are not one SPS and one PPS after start codes.
std::vector<uint8_t> avcc_from_parameter_sets(const std::vector<uint8_t>& annexb);
// An Annex B access unit as MP4 samples carry it: every NAL unit after a 4-byte big-endian
// length instead of a start code (trailing zero bytes dropped). Appends to `out`.
void annexb_to_length_prefixed(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

struct AvFrameDeleter {
    void operator()(AVFrame* f) const;
};
struct AvPacketDeleter {
    void operator()(AVPacket* p) const;
};
struct AvCodecContextDeleter {
    void operator()(AVCodecContext* c) const;
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;

std::string av_error_text(int err);

// Sends `frame` (null: the end) to an open encoder and appends the packets it has ready. False
// on a failure, with `what` ("encoding failed", ...) and FFmpeg's reason in `error`.
bool encode_frame(AVCodecContext* ctx, AVFrame* frame, const char* what,
                  std::vector<AvPacketPtr>* out, std::string* error);

// Decodes access units in order; pictures come out in order, possibly a few units late (the
// decoder works on several pictures at once), each carrying the pts of its unit.
class H264Decoder {
public:
    // threads 0: as many as the decoder likes.
    bool open(int threads, std::string* error = nullptr);
    // Sends one unit and collects the pictures ready; false on a decoder failure other than
    // damaged data (damaged units are passed over, as the player does).
    bool decode(const uint8_t* data, size_t size, int64_t pts, std::vector<AvFramePtr>* out);
    // The pictures still inside the decoder.
    bool flush(std::vector<AvFramePtr>* out);

private:
    bool receive(std::vector<AvFramePtr>* out);
    AvCodecContextPtr ctx_;
    AvPacketPtr packet_;
};

struct EncoderSettings {
    int width = 0, height = 0;
    int frame_rate = 30;  // nominal; the pictures carry their own times
    int crf = 20;
    const char* preset = "veryfast";
    bool global_header = true;  // parameter sets in the stream header (MP4)
};

// libx264 through libavcodec, time base 1/1000 (pts in ms).
class H264Encoder {
public:
    bool open(const EncoderSettings& s, std::string* error);
    // frame null: drain at the end.
    bool encode(AVFrame* frame, std::vector<AvPacketPtr>* out, std::string* error);
    AVCodecContext* context() { return ctx_.get(); }

private:
    AvCodecContextPtr ctx_;
};

}  // namespace kov
