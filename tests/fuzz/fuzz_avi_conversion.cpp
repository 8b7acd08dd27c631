// Arbitrary bytes as a record file through the AVI conversion: no crash, an outcome for the
// record, and an AVI file that starts as one whenever the conversion says it wrote it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "features/output/avi_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        // Memory-backed when the machine has it: every run writes a record and an AVI file.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "kov_fuzz_avi_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    const std::string record = dir + "/REC_000000_000000.doz";
    {
        std::ofstream f(record, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string out = dir + "/out";
    std::error_code ec;
    std::filesystem::create_directory(out, ec);
    const auto outcomes = kov::ConvertRecordsToAvi({record}, out, kov::BackupHooks{});
    if (outcomes.size() != 1) std::abort();
    if (outcomes[0].ok) {
        std::ifstream avi(outcomes[0].dest, std::ios::binary);
        char riff[4] = {};
        avi.read(riff, 4);
        if (std::string(riff, 4) != "RIFF") std::abort();
    }
    std::filesystem::remove_all(out, ec);
    return 0;
}
