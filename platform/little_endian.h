#pragma once
// Little-endian numbers into byte buffers, as the file formats we write lay them out (AVI,
// bitmap, the recorder's own chunks).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kov {

inline void store_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void store_le32(uint8_t* p, uint32_t v) {
    store_le16(p, uint16_t(v));
    store_le16(p + 2, uint16_t(v >> 16));
}

inline void append_le16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void append_le32(std::vector<uint8_t>& out, uint32_t v) {
    append_le16(out, uint16_t(v));
    append_le16(out, uint16_t(v >> 16));
}

}  // namespace kov
