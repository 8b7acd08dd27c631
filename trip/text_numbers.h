#pragma once
// Numbers as text in the C locale whatever the process's locale (files read by other programs).
#include <charconv>
#include <string>

namespace kov {

// The shortest text that reads back as the same value; values that came from single precision
// (GPS figures) print as their float, so 48.1173f shows as 48.1173.
inline std::string c_number(double v) {
    char buf[64];
    const float f = static_cast<float>(v);
    const auto r = static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                               : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Fixed notation with `decimals` digits after the point.
inline std::string c_fixed(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

}  // namespace kov
