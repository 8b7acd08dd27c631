/*
 * Looks up one value in an initialisation file, reading and decoding the file anew on each call.
 * The bytes become UTF-16 text, find_value scans it line by line, and the value or the default is
 * cut to the capacity. Matching and cutting happen in UTF-16; the UTF-8 overload only converts its
 * arguments and the result around that lookup.
 */
#include "platform/ini_reader.h"

#include <fstream>
#include <iterator>

namespace kov {
namespace {

// Language files are a few kilobytes; anything past this is not read.
constexpr std::size_t kMaxFileBytes = 64u << 20;

bool read_file_bytes(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->clear();
    char buf[64 * 1024];
    // The last block is usually short: read then sets the fail state but gcount still reports its
    // bytes, so the test is on the count. The following read yields 0 and ends the loop.
    while (bytes->size() < kMaxFileBytes && in.read(buf, sizeof buf).gcount() > 0) {
        bytes->append(buf, static_cast<std::size_t>(in.gcount()));
    }
    if (bytes->size() > kMaxFileBytes) bytes->resize(kMaxFileBytes);
    return true;
}

// Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose upper
// ten bits give 0xD83D and lower ten 0xDE00. Callers pass values up to 0x10FFFF that are not
// surrogates.
void append_code_point(std::u16string* out, char32_t cp) {
    if (cp < 0x10000) {
        out->push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 with a fallback: a byte that does not start a valid sequence is taken as Latin-1.
std::u16string decode_utf8(const unsigned char* p, std::size_t n) {
    std::u16string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte sets the sequence length, its payload bits and the smallest code point
        // that needs that length.
        if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; min = 0x10000; }
        // The length check comes first so that a sequence truncated at the end of the input never
        // reads past it.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char c = p[i + static_cast<std::size_t>(k)];
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms, values past Unicode's end and encoded surrogates. C0 80 decodes
        // to 0, below the two-byte minimum 0x80, so it is refused.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            append_code_point(&out, cp);
            i += static_cast<std::size_t>(len);
        } else {
            // Only one byte is consumed, so decoding resumes at the very next one. A Latin-1 E9
            // followed by a space gives U+00E9 and then the space.
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

// An odd last byte is dropped. Surrogates are copied unchecked; to_utf8 deals with unpaired ones.
std::u16string decode_utf16(const unsigned char* p, std::size_t n, bool big_endian) {
    std::u16string out;
    out.reserve(n / 2);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        out.push_back(big_endian ? static_cast<char16_t>((p[i] << 8) | p[i + 1])
                                 : static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    }
    return out;
}

std::string to_utf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Joins a pair back into one code point and skips its second half: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = U+1F600, written below as four bytes.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string from_utf8(const std::string& s) {
    return decode_utf8(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Folds ASCII letters only, so accented letters must match exactly.
char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool equal_no_case(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// One unit of the capacity is kept for a terminating zero: 261 leaves 260 units, while 0 and 1
// both leave an empty string.
std::u16string cut(std::u16string s, std::size_t capacity) {
    const std::size_t max = capacity == 0 ? 0 : capacity - 1;
    if (s.size() > max) {
        s.resize(max);
        // Never leave half of a surrogate pair behind.
        if (!s.empty() && s.back() >= 0xD800 && s.back() <= 0xDBFF) s.pop_back();
    }
    return s;
}

// Finds the value of key in section; false when the section or the key is absent.
bool find_value(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                std::u16string* value) {
    bool in_section = false;
    bool section_seen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view line = trim(text.substr(pos, end - pos));
        // Either line-end character ends a line, so CR LF produces an extra empty line, which is
        // skipped below.
        pos = end + 1;
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            if (section_seen) return false;  // the first section of that name is the one read
            const std::size_t close = line.find(u']');
            // Without a closing bracket the rest of the line is the name. With one, "[ab]" has
            // close = 3, so two characters are taken from index 1.
            const std::u16string_view name =
                trim(line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1));
            in_section = equal_no_case(name, section);
            section_seen = in_section;
            continue;
        }
        // Lines before the first matching header are ignored, even if they hold the key.
        if (!in_section) continue;
        const std::size_t eq = line.find(u'=');
        // With no '=', eq is npos and substr takes the whole line as the key.
        const std::u16string_view name = trim(line.substr(0, eq));
        if (!equal_no_case(name, key)) continue;
        std::u16string_view v = eq == std::u16string_view::npos ? std::u16string_view()
                                                                : trim(line.substr(eq + 1));
        // Needing two characters keeps a lone quote from counting as both ends. Blanks were
        // trimmed before this, so those inside the quotes survive: '" a "' gives " a ".
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        *value = std::u16string(v);
        // An empty value still counts as found, so the caller returns it instead of the default.
        return true;
    }
    return false;
}

}  // namespace

std::u16string decode_profile_text(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // The mark is skipped, not decoded: trim would not remove it, and a header on the first line
    // would then not start with '['.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return decode_utf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return decode_utf16(p + 2, n - 2, true);
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return decode_utf8(p + 3, n - 3);
    return decode_utf8(p, n);
}

std::u16string read_private_profile_string(const std::string& path, const std::u16string& section,
                                           const std::u16string& key,
                                           const std::u16string& default_value,
                                           std::size_t capacity) {
    if (section.empty() || key.empty()) return cut(default_value, capacity);
    std::string bytes;
    if (!read_file_bytes(path, &bytes)) return cut(default_value, capacity);
    const std::u16string text = decode_profile_text(bytes);
    std::u16string value;
    // Names in the file are trimmed before comparison, so the requested ones are trimmed too.
    if (!find_value(text, trim(section), trim(key), &value)) return cut(default_value, capacity);
    return cut(std::move(value), capacity);
}

std::string read_private_profile_string(const std::string& path, const std::string& section,
                                        const std::string& key, const std::string& default_value,
                                        std::size_t capacity) {
    // The capacity counts UTF-16 units, not bytes of the returned string: 260 units of three-byte
    // characters come back as 780 bytes.
    return to_utf8(read_private_profile_string(path, from_utf8(section), from_utf8(key),
                                               from_utf8(default_value), capacity));
}

}  // namespace kov
