// Reader for initialisation files ("[section]" lines and "key=value" lines), with the rules of
// the Windows profile reader that language files are written for.
#pragma once

#include <cstddef>
#include <string>

namespace kov {

// Characters a value can hold, as the text table reads it (261 with the terminating zero).
inline constexpr std::size_t kProfileValueCapacity = 261;

// Looks up `key` in `[section]` of the file at `path` and returns its value, or
// `default_value` when the file, the section or the key is missing. Rules:
// - sections and keys match without regard to ASCII case; the first
//   matching section and the first matching key in it win;
// - blanks and tabs around section names, keys and values are dropped; a value enclosed in
//   a pair of matching double or single quotes loses the quotes;
// - lines beginning with ';' are comments; a line without '=' is a key with an empty value;
// - the file may be UTF-8 (with or without byte-order mark; bytes that are not UTF-8 are
//   read as Latin-1) or UTF-16 little or big endian with a byte-order mark;
// - the result (value or default) is cut to capacity - 1 UTF-16 code units, never in the
//   middle of a surrogate pair.
// Strings are UTF-8. An empty section or key gives the default. No state is kept between
// calls, so it may be called from any thread.
std::string read_private_profile_string(const std::string& path, const std::string& section,
                                        const std::string& key, const std::string& default_value,
                                        std::size_t capacity = kProfileValueCapacity);

// The same lookup on UTF-16 strings.
std::u16string read_private_profile_string(const std::string& path, const std::u16string& section,
                                           const std::u16string& key,
                                           const std::u16string& default_value,
                                           std::size_t capacity = kProfileValueCapacity);

// Decodes the bytes of an initialisation file to UTF-16 by the encoding rules above.
std::u16string decode_profile_text(const std::string& bytes);

}  // namespace kov
