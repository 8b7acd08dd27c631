#pragma once
// A tiny record file writer for tests: lays chunks out byte by byte, so that tests can place
// junk, padding and damage exactly where they want them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kov::test_bytes {

struct InfoFields {
    uint8_t frame_rate = 30;
    uint8_t date[7] = {12, 2, 28, 23, 59, 58, 0};  // 2012-02-28 23:59:58
    uint32_t timestamp = 1000;
    std::string gps;  // written up to 85 bytes, zero-terminated when shorter
    uint8_t status = 7;
    uint8_t picture_size_flag = 1;
    uint8_t highest_frame_index = 29;
};

class RecordBytes {
public:
    std::vector<uint8_t> bytes;

    size_t size() const { return bytes.size(); }

    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    size_t append(size_t n, uint8_t fill = 0) {
        const size_t at = bytes.size();
        bytes.resize(at + n, fill);
        return at;
    }
    // Zero padding up to the next multiple of 2048 (nothing when already on one).
    void pad() {
        if (bytes.size() % 2048) append(2048 - bytes.size() % 2048);
    }
    // Bytes that are no magic anywhere (a repeating pattern without 0xFE 0xDC).
    size_t junk(size_t n) {
        const size_t at = append(n);
        for (size_t i = 0; i < n; ++i) bytes[at + i] = uint8_t(0x11 + (i * 7) % 0x60);
        return at;
    }
    size_t info(const InfoFields& f) {
        const size_t at = append(128);
        put32(at, 0xFEDC1234);
        bytes[at + 12] = f.picture_size_flag;
        bytes[at + 13] = f.highest_frame_index;
        bytes[at + 14] = f.frame_rate;
        std::memcpy(&bytes[at + 16], f.date, 7);
        put32(at + 28, f.timestamp);
        std::memcpy(&bytes[at + 32], f.gps.data(), std::min<size_t>(f.gps.size(), 85));
        bytes[at + 117] = f.status;
        return at;
    }
    // A video chunk whose payload bytes are (start + i) & 0xFF, so that tests can check them.
    size_t video(bool key, uint32_t payload, uint8_t gx = 0, uint8_t gy = 0, uint8_t gz = 0,
                 uint8_t counter = 0) {
        const size_t at = append(16 + size_t(payload));
        put32(at, key ? 0xFEDC1231 : 0xFEDC1232);
        put32(at + 4, payload);
        bytes[at + 9] = gx;
        bytes[at + 10] = gy;
        bytes[at + 11] = gz;
        bytes[at + 13] = counter;
        for (uint32_t i = 0; i < payload; ++i) bytes[at + 16 + i] = uint8_t(at + i);
        return at;
    }
    // A video header claiming `claimed` payload bytes with nothing after it.
    size_t video_header(bool key, uint32_t claimed) {
        const size_t at = append(16);
        put32(at, key ? 0xFEDC1231 : 0xFEDC1232);
        put32(at + 4, claimed);
        return at;
    }
    size_t audio(uint32_t timestamp, uint8_t fill = 0xFF) {
        const size_t at = append(8192);
        put32(at, 0xFEDC1235);
        put32(at + 24, timestamp);
        std::memset(&bytes[at + 32], fill, 8000);
        return at;
    }

    bool write(const std::string& path, size_t length = SIZE_MAX) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const size_t n = std::min(length, bytes.size());
        const bool ok = n == 0 || std::fwrite(bytes.data(), 1, n, f) == n;
        return std::fclose(f) == 0 && ok;
    }
};

// A per-test temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kov_fmt_XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline const char* kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

}  // namespace kov::test_bytes
