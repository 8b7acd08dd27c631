// The recorder's setup file SETUP.DOZ: 2048 bytes, the device file header, a fixed mark, then
// the settings in bytes 20 to 31 and zeros. Plain C++ (no Qt), so it can be read from a
// buffer by any tool or harness.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kov {

inline constexpr std::size_t kSetupFileSize = 2048;
inline constexpr char kSetupFileName[] = "SETUP.DOZ";

// The dialog's copy of bytes 20 to 31. All ones until a file is read or values are set.
struct SetupRecord {
    // bit 0 resolution choice, bits 1-3 image quality, bits 4-8 frame rate; others unused.
    uint32_t option = 0xFFFFFFFF;
    uint8_t x = 0xFF, y = 0xFF, z = 0xFF;  // G-sensor sensitivities (slider positions)
    // bit 0 event alarm, 1 button sound, 2 audio recording, 3-4 the kept two-bit value,
    // 5 video output PAL; others unused.
    uint32_t switches = 0xFFFFFFFF;
    uint8_t backup = 0xFF;  // backup file choice, 1-based

    int Resolution() const { return int(option & 1); }
    int Quality() const { return int((option >> 1) & 7); }
    int FrameRate() const { return int((option >> 4) & 0x1F); }
    int KeptBits() const { return int((switches >> 3) & 3); }
    bool Switch(int bit) const { return (switches >> bit) & 1; }

    void SetResolution(int v) { option = (option & ~1u) | (uint32_t(v) & 1); }
    void SetQuality(int v) { option = (option & ~(7u << 1)) | ((uint32_t(v) & 7) << 1); }
    void SetFrameRate(int v) { option = (option & ~(0x1Fu << 4)) | ((uint32_t(v) & 0x1F) << 4); }
    void SetSwitch(int bit, bool on) {
        switches = on ? (switches | (1u << bit)) : (switches & ~(1u << bit));
    }
};

// Switch word bits.
inline constexpr int kSwitchEventAlarm = 0;
inline constexpr int kSwitchButtonSound = 1;
inline constexpr int kSwitchAudio = 2;
inline constexpr int kSwitchPal = 5;

// Fills the record from a file's bytes as they stand from offset 0. Only bytes 20 to 31 are
// used; missing bytes read as 0; nothing is checked (header, size). Bits of the record that no
// byte feeds are kept.
void ReadSetupBytes(const uint8_t* data, std::size_t size, SetupRecord* record);

// Reads a setup file from a path into the record (as above). False, with the record
// unchanged, when the file cannot be opened or read.
bool ReadSetupFile(const std::string& path, SetupRecord* record);

// The whole 2048-byte file for a record.
std::array<uint8_t, kSetupFileSize> BuildSetupImage(const SetupRecord& record);

}  // namespace kov
