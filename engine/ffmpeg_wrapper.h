#pragma once
// H.264 decoding over libavcodec behind the small codec interface.
//
// Every media sample holds one complete access unit, so decode_frame hands the whole data to the
// decoder as one packet and reports all of it consumed. With low delay (and streams without
// B-frames) the decoder returns the picture of a packet in the same call; decoding the same data
// again yields a picture again.
//
// With hardware decoding (engine/hw_decoder.h) the pictures are copied back from the device;
// on any failure the wrapper goes on in software for the rest of its life, re-decoding the
// access units since the last key picture so that the picture that failed is still given.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/i_a_codec.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;

namespace kov {

class HwDecoder;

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
    bool on_hardware() const { return m_hw != nullptr; }

private:
    bool open_context(HwDecoder* hw);
    bool decode_packet(DecodeCall* call, std::string* hw_error);
    bool receive(DecodeCall* call, std::string* hw_error);
    void keep_for_fallback(const DecodeCall& call);
    void fall_back_to_software(const std::string& why);

    int32_t m_codec_choice = 0;  // 0: H.264
    const AVCodec* m_codec = nullptr;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
    std::unique_ptr<HwDecoder> m_hw;  // null: software
    // Access units since the last key picture, while on hardware: what software re-decodes.
    std::vector<std::vector<uint8_t>> m_since_key;
    size_t m_since_key_bytes = 0;
};

}  // namespace kov
