// Arbitrary bytes as a language file, in every encoding the reader takes (it chooses by the
// byte-order mark): decoding, and lookups of a few keys the program asks for and of a section
// and key taken from the input itself, at several value capacities.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini_reader.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

// What a cut must keep, against the value read whole: a prefix of it, at most capacity - 1
// UTF-16 code units, as long as that allows, and never the first half of a pair whose second
// half was cut off. A lone surrogate that the file itself holds is data and stays.
void check_cut(const std::u16string& v, const std::u16string& whole, size_t capacity) {
    if (capacity > 0 && v.size() > capacity - 1) std::abort();
    if (whole.compare(0, v.size(), v) != 0) std::abort();
    if (v.size() == whole.size()) return;
    const size_t max = capacity == 0 ? 0 : capacity - 1;
    const bool split_pair = max > 0 && whole[max - 1] >= 0xD800 && whole[max - 1] < 0xDC00;
    if (v.size() != (split_pair ? max - 1 : max)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kov::fuzz::InputFile input;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = kov::decode_profile_text(bytes);
    if (!input.set(data, size)) return 0;
    const std::string path = input.path();

    // A section and key named by the input: the text of its first [..] and the word after it.
    std::u16string section = u"English", key = u"MESSAGE_TITLE";
    const size_t open = text.find(u'[');
    const size_t close = open == std::u16string::npos ? open : text.find(u']', open);
    if (close != std::u16string::npos) {
        section = text.substr(open + 1, close - open - 1);
        const size_t eq = text.find(u'=', close);
        if (eq != std::u16string::npos) key = text.substr(close + 1, eq - close - 1);
    }
    const size_t capacities[] = {kov::kProfileValueCapacity, 1, 2, 7, size % 300};
    constexpr size_t kWhole = size_t(1) << 30;
    const std::u16string whole_a = kov::read_private_profile_string(path, section, key, u"default", kWhole);
    const std::u16string whole_b =
        kov::read_private_profile_string(path, u"Korean", u"KM/H", u"\U0001F600x", kWhole);
    for (size_t cap : capacities) {
        check_cut(kov::read_private_profile_string(path, section, key, u"default", cap), whole_a, cap);
        check_cut(kov::read_private_profile_string(path, u"Korean", u"KM/H", u"\U0001F600x", cap),
                  whole_b, cap);
    }
    const std::string v = kov::read_private_profile_string(path, "English", "INVALID_FILE", "none");
    (void)v;
    return 0;
}
