#pragma once
// A looping sound buffer: a ring of 16-bit mono PCM that a device plays round and round while
// the program writes ahead of the play cursor. The device is SDL2's audio output (its callback
// advances the play cursor) or a virtual device whose cursor advances with the steady clock,
// for machines without sound hardware. Volume is in hundredths of a decibel, 0 full,
// -10000 silent.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kov {

enum class SoundDevice {
    System,   // SDL2 audio output (or the virtual device when use_virtual_sound_device is on)
    Virtual,  // no hardware: the play cursor advances by bytes_per_second with the steady clock
    Manual,   // no hardware and no clock: the cursor moves only by advance() (tests)
};

// Process-wide: makes SoundDevice::System open the virtual device. Also on when the
// environment has KOV_VIRTUAL_AUDIO=1.
void use_virtual_sound_device(bool on);
bool virtual_sound_device_in_use();

// PCM layout of the ring; 16-bit mono only.
struct SoundFormat {
    int sample_rate = 8000;
    int channels = 1;
    int bits = 16;
    int block_align() const { return channels * bits / 8; }
    int bytes_per_second() const { return sample_rate * block_align(); }
};

class SoundBuffer {
public:
    static constexpr int32_t kMinVolume = -10000;
    static constexpr int32_t kMaxVolume = 0;

    using Format = SoundFormat;

    // Open-failure codes.
    enum Error { kNoError = 0, kNoDriver = 1, kAllocated = 2, kOther = 3, kInvalidArg = 4,
                 kOutOfMemory = 5 };

    SoundBuffer() = default;
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Creates the ring (filled with silence, position 0, stopped) on the device. False (with
    // *error) when the device cannot be opened; a machine without sound output has none.
    bool open(uint32_t size_bytes, const Format& format = Format{},
              SoundDevice device = SoundDevice::System, int* error = nullptr);
    void close();
    bool is_open() const { return open_.load(); }
    // The device actually opened (System resolves to Virtual under the process-wide switch).
    SoundDevice device() const { return device_; }
    uint32_t size() const { return size_; }
    const Format& format() const { return format_; }

    // Plays the ring looping from the play position. False when not open.
    bool play();
    void stop();
    bool is_playing() const { return playing_.load(); }

    // The byte offset the device plays next (block aligned). False when not open.
    bool get_play_cursor(uint32_t* play) const;
    // The play cursor and when the device plays the byte there: for the SDL device the end of
    // the sound its last callback took, at that callback's time plus the length taken (which
    // may lie ahead of now); the virtual device now; the manual one at its last advance.
    // False when not open.
    bool get_played_position(uint32_t* position, std::chrono::steady_clock::time_point* at) const;
    // Moves the play position (block aligned, modulo the size). False when not open.
    bool set_play_position(uint32_t position);
    // Manual device only: moves the play cursor on by bytes while playing (wrapping).
    void advance(uint32_t bytes);

    // A locked region of the ring: one part, or two when it wraps past the end. The ring stays
    // locked against the device while the region lives.
    class Region {
    public:
        uint8_t* part1 = nullptr;
        uint32_t size1 = 0;
        uint8_t* part2 = nullptr;
        uint32_t size2 = 0;
        explicit operator bool() const { return lock_.owns_lock(); }

    private:
        friend class SoundBuffer;
        std::unique_lock<std::mutex> lock_;
    };
    // Locks bytes (at most the size) at offset; an empty region when not open.
    Region lock(uint32_t offset, uint32_t bytes);
    // Copies bytes at offset (wrapping); silence when data is null. False when not open.
    bool write(uint32_t offset, const void* data, uint32_t bytes);
    bool write_silence(uint32_t offset, uint32_t bytes) { return write(offset, nullptr, bytes); }
    // A copy of the ring, for tests.
    std::vector<uint8_t> snapshot() const;

    // Volume in hundredths of a decibel, clamped to -10000..0. False when not open.
    bool set_volume(int32_t hundredths_db);
    bool get_volume(int32_t* hundredths_db) const;
    // The linear gain of a volume: 10^(v/2000), exactly 0 at -10000.
    static float gain_of(int32_t hundredths_db);

    // What the device callback does: plays len bytes from the play cursor at the volume's gain
    // and moves the cursor on; silence while stopped.
    void render(uint8_t* out, uint32_t len);

private:
    static void sdl_callback(void* self, uint8_t* stream, int len);
    uint32_t virtual_cursor_locked() const;

    mutable std::mutex mutex_;  // guards the ring data and the virtual cursor
    std::vector<uint8_t> ring_;
    uint32_t size_ = 0;
    Format format_;
    SoundDevice device_ = SoundDevice::System;
    std::atomic<bool> open_{false};
    uint32_t sdl_device_ = 0;
    std::atomic<bool> playing_{false};
    std::atomic<uint32_t> cursor_{0};  // SDL and manual devices
    // SDL and manual: when the byte at the play cursor plays.
    std::chrono::steady_clock::time_point reported_at_;
    // Virtual device: cursor = base + elapsed playing time x bytes per second.
    uint32_t virtual_base_ = 0;
    std::chrono::steady_clock::time_point virtual_since_;
    std::atomic<int32_t> volume_{0};
    std::atomic<float> gain_{1.0f};
};

}  // namespace kov
