#pragma once
// The small codec interface between the media transform and a video decoder.
#include <cstdint>

namespace kov {

// One decode call: the caller fills data/size, decode_frame fills the rest.
struct DecodeCall {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};  // Y, U (Cb), V (Cr), unused
    int32_t strides[4] = {0, 0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    int32_t got_picture = 0;
    int32_t consumed = 0;
};

class I_A_Codec {
public:
    virtual bool open_codec(bool option) = 0;
    virtual bool decode_frame(DecodeCall* call) = 0;
    virtual bool close_codec() = 0;
    virtual ~I_A_Codec() = default;  // does not close the codec
};

}  // namespace kov
