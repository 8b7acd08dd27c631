// The files the program leaves on the recorder's card: the device file header they all begin
// with, the time and format command files, and writing a file so that success means the whole
// file is on the card. Plain C++ (no Qt).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kov {

inline constexpr char kTimeFileName[] = "DOZ_TIME.DOZ";
inline constexpr char kFormatFileName[] = "DOZ_FORMAT.DOZ";
// The setup file is written under this name first and then renamed over SETUP.DOZ. The name is
// the card's own (not the program's temporary-file pattern); one left by a killed writer is
// overwritten by the next Apply and removed by the other card writes once no writer holds it.
inline constexpr char kSetupTempName[] = "SETUP.TMP";

// File kind codes of the header.
inline constexpr uint8_t kKindSetup = 0x04;
inline constexpr uint8_t kKindTime = 0x05;
inline constexpr uint8_t kKindFormat = 0x06;

std::array<uint8_t, 16> DeviceFileHeader(uint8_t kind);

// A local time as the time command carries it.
struct LocalTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalTime CurrentLocalTime();

// DOZ_TIME.DOZ, 22 bytes: the header, then year - 2000 (the low byte of year + 48, so it wraps
// past 2255), month, day, hour, minute, second.
std::array<uint8_t, 22> BuildTimeCommand(const LocalTime& t);

// DOZ_FORMAT.DOZ, 16 bytes: the header alone.
std::array<uint8_t, 16> BuildFormatCommand();

// Writes `size` bytes as the file `name` in `folder`, replacing any file of that name. True
// only when every byte was written, flushed to the device and the file closed without error;
// otherwise `error` says why and a partly written file is removed.
bool WriteCardFile(const std::string& folder, const char* name, const uint8_t* data,
                   std::size_t size, std::string* error);

// As WriteCardFile, but through `temp_name` renamed over `name`, so that a failed write leaves
// the old file as it was.
bool ReplaceCardFile(const std::string& folder, const char* name, const char* temp_name,
                     const uint8_t* data, std::size_t size, std::string* error);

// folder + "/" + name (one separator).
std::string CardPath(const std::string& folder, const char* name);

}  // namespace kov
