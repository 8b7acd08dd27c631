// Arbitrary bytes as the card's setup file: read from memory and from a file, and the file built
// from what was read reads back as the same settings.
#include <cstdint>
#include <cstdlib>

#include "features/device/setup_file.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

bool same(const kov::SetupRecord& a, const kov::SetupRecord& b) {
    return a.option == b.option && a.x == b.x && a.y == b.y && a.z == b.z &&
           a.switches == b.switches && a.backup == b.backup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kov::fuzz::InputFile input;
    kov::SetupRecord from_memory;
    kov::ReadSetupBytes(data, size, &from_memory);
    if (input.set(data, size)) {
        kov::SetupRecord from_file;
        if (!kov::ReadSetupFile(input.path(), &from_file)) std::abort();
        if (!same(from_memory, from_file)) std::abort();
    }
    const auto image = kov::BuildSetupImage(from_memory);
    kov::SetupRecord again;
    kov::ReadSetupBytes(image.data(), image.size(), &again);
    if (!same(again, from_memory)) std::abort();
    return 0;
}
