#pragma once
// H.264 decoding over libavcodec behind the small codec interface.
//
// Every media sample holds one complete access unit, so decode_frame hands the whole data to the
// decoder as one packet and reports all of it consumed. With low delay (and streams without
// B-frames) the decoder returns the picture of a packet in the same call; decoding the same data
// again yields a picture again.
#include <cstdint>
#include <mutex>

#include "engine/i_a_codec.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;

namespace kov {

// Process-wide lock held around creating, opening, closing and deleting decoders.
std::mutex& codec_lock();

class CFFMpegWrapper : public I_A_Codec {
public:
    CFFMpegWrapper();
    ~CFFMpegWrapper() override;  // releases whatever close_codec did not
    CFFMpegWrapper(const CFFMpegWrapper&) = delete;
    CFFMpegWrapper& operator=(const CFFMpegWrapper&) = delete;

    bool open_codec(bool option) override;
    // False (call untouched) without an open codec, without a call or with size below 8.
    // Otherwise decodes call->data; false with consumed = size when the decoder rejects the
    // data. Planes stay valid until the next decode_frame or close_codec.
    bool decode_frame(DecodeCall* call) override;
    bool close_codec() override;

    bool is_open() const { return m_context != nullptr; }

private:
    bool receive(DecodeCall* call);

    int32_t m_codec_choice = 0;  // 0: H.264
    const AVCodec* m_codec = nullptr;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
};

}  // namespace kov
