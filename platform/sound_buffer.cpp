/*
 * Plays a ring of 16-bit mono samples in a loop and reports how far playback has come. What moves
 * the cursor depends on the device: SDL's callback does it through render, a virtual device works
 * it out from elapsed time, and a manual one moves only through advance. Playing and writing need
 * a successful open first; the ring can then be filled through lock or write while it plays. One
 * mutex keeps those writes apart from the audio callback.
 */
#include "platform/sound_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kov {

namespace {

std::atomic<bool> g_force_virtual{false};

// SDL's subsystem start and stop are not thread safe; every buffer goes through this lock.
std::mutex& sdl_lock() {
    static std::mutex m;
    return m;
}

}  // namespace

void use_virtual_sound_device(bool on) { g_force_virtual.store(on); }

bool virtual_sound_device_in_use() {
    // The switch set in the program comes first; in the environment only the exact text 1 counts.
    if (g_force_virtual.load()) return true;
    const char* env = std::getenv("KOV_VIRTUAL_AUDIO");
    return env && std::strcmp(env, "1") == 0;
}

float SoundBuffer::gain_of(int32_t v) {
    v = std::clamp(v, kMinVolume, kMaxVolume);
    // The lowest volume is full silence, not merely a very small gain.
    if (v <= kMinVolume) return 0.0f;
    // The volume counts hundredths of a decibel: -2000 is -20 dB, a gain of 0.1.
    return static_cast<float>(std::pow(10.0, v / 2000.0));
}

SoundBuffer::~SoundBuffer() { close(); }

bool SoundBuffer::open(uint32_t size_bytes, const Format& format, SoundDevice device, int* error) {
    auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    // An earlier buffer is closed even when the new arguments are then refused.
    close();
    if (format.sample_rate <= 0 || format.channels != 1 || format.bits != 16) return fail(kInvalidArg);
    const uint32_t align = static_cast<uint32_t>(format.block_align());
    // Whole samples only, so that render can read two bytes at the cursor and meets the end of the
    // ring exactly.
    if (size_bytes == 0 || size_bytes % align != 0) return fail(kInvalidArg);
    if (device == SoundDevice::System && virtual_sound_device_in_use()) device = SoundDevice::Virtual;

    std::vector<uint8_t> ring;
    try {
        // Allocated before the device is opened, so a failure here leaves nothing to undo.
        ring.assign(size_bytes, 0);
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory);
    }

    uint32_t sdl_device = 0;
    if (device == SoundDevice::System) {
        std::lock_guard<std::mutex> guard(sdl_lock());
        // SDL would take SIGINT and SIGTERM for its own quit event, which nothing here reads:
        // the program could then not be ended by a signal.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(kNoDriver);
        SDL_AudioSpec want{};
        want.freq = format.sample_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 128;  // 16 ms at 8000 Hz: a fine-grained play cursor
        want.callback = &SoundBuffer::sdl_callback;
        // SDL keeps this address, so the object must stay in place until close().
        want.userdata = this;
        SDL_AudioSpec have{};
        // With no changes allowed, SDL converts where needed and the callback works in the format
        // asked for. The device starts paused, so the fields can still be set below.
        sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (sdl_device == 0) {
            // SDL counts the starts of a subsystem, so this undoes only our own and other open
            // buffers keep theirs.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return fail(kNoDriver);
        }
    }

    {
        std::lock_guard<std::mutex> guard(mutex_);
        ring_ = std::move(ring);
        size_ = size_bytes;
        format_ = format;
        device_ = device;
        sdl_device_ = sdl_device;
        cursor_.store(0);
        reported_at_ = std::chrono::steady_clock::now();
        virtual_base_ = 0;
        virtual_since_ = std::chrono::steady_clock::now();
        open_ = true;
    }
    playing_.store(false);
    volume_.store(0);
    gain_.store(1.0f);
    if (error) *error = kNoError;
    return true;
}

void SoundBuffer::close() {
    if (!open_) return;
    stop();
    // Done before mutex_ is taken: closing waits for the callback, and render needs mutex_, so
    // holding it here could deadlock.
    if (sdl_device_ != 0) {
        std::lock_guard<std::mutex> guard(sdl_lock());
        SDL_CloseAudioDevice(sdl_device_);  // waits for a callback in progress
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    sdl_device_ = 0;
    open_ = false;
    ring_.clear();
    ring_.shrink_to_fit();
    size_ = 0;
    cursor_.store(0);
}

bool SoundBuffer::play() {
    if (!open_) return false;
    if (device_ == SoundDevice::System) {
        // Set before the device resumes, since render writes silence while this is false.
        playing_.store(true);
        SDL_PauseAudioDevice(sdl_device_, 0);
        return true;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // A second play() must leave the start time alone, or the time played since the first would be
    // lost.
    if (!playing_.load()) {
        virtual_since_ = std::chrono::steady_clock::now();
        playing_.store(true);
    }
    return true;
}

void SoundBuffer::stop() {
    if (!open_) return;
    if (device_ == SoundDevice::System) {
        SDL_PauseAudioDevice(sdl_device_, 1);  // returns once the callback is not running
        playing_.store(false);
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // Freezes the position while playing_ is still true; afterwards virtual_cursor_locked returns
    // just the base.
    if (playing_.load() && device_ == SoundDevice::Virtual) virtual_base_ = virtual_cursor_locked();
    playing_.store(false);
}

// The caller holds mutex_.
uint32_t SoundBuffer::virtual_cursor_locked() const {
    if (!playing_.load()) return virtual_base_;
    const auto elapsed = std::chrono::steady_clock::now() - virtual_since_;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    const int64_t align = format_.block_align();
    // At 16000 bytes per second, 1.5 s gives 24000 bytes, so a 16000-byte ring started at 0 stands
    // at 8000. Going to microseconds first keeps the product small enough for 64 bits.
    int64_t bytes = ns / 1000 * format_.bytes_per_second() / 1000000;
    bytes -= bytes % align;
    return static_cast<uint32_t>((virtual_base_ + bytes) % size_);
}

bool SoundBuffer::get_play_cursor(uint32_t* play) const {
    if (!open_ || !play) return false;
    // Only the virtual position is built from several fields and needs mutex_; the stored cursor
    // is read without waiting for a Region or for render.
    if (device_ == SoundDevice::Virtual) {
        std::lock_guard<std::mutex> guard(mutex_);
        *play = virtual_cursor_locked();
    } else {
        *play = cursor_.load();
    }
    return true;
}

bool SoundBuffer::get_played_position(uint32_t* position,
                                      std::chrono::steady_clock::time_point* at) const {
    if (!open_ || !position || !at) return false;
    // Keeps position and time a matching pair, as render and advance change both under this lock.
    std::lock_guard<std::mutex> guard(mutex_);
    if (device_ == SoundDevice::Virtual) {
        *position = virtual_cursor_locked();
        *at = std::chrono::steady_clock::now();
    } else {
        *position = cursor_.load();
        *at = reported_at_;
    }
    return true;
}

bool SoundBuffer::set_play_position(uint32_t position) {
    if (!open_) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    position %= size_;
    // Rounds down to a whole sample: with two-byte samples, 7 becomes 6.
    position -= position % static_cast<uint32_t>(format_.block_align());
    if (device_ == SoundDevice::Virtual) {
        virtual_base_ = position;
        virtual_since_ = std::chrono::steady_clock::now();
    } else {
        cursor_.store(position);
        reported_at_ = std::chrono::steady_clock::now();
    }
    return true;
}

void SoundBuffer::advance(uint32_t bytes) {
    if (!open_ || device_ != SoundDevice::Manual || !playing_.load()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    bytes -= bytes % static_cast<uint32_t>(format_.block_align());
    // The sum is taken in 64 bits so that it cannot overflow before the remainder.
    cursor_.store(static_cast<uint32_t>((uint64_t{cursor_.load()} + bytes) % size_));
    reported_at_ = std::chrono::steady_clock::now();
}

SoundBuffer::Region SoundBuffer::lock(uint32_t offset, uint32_t bytes) {
    Region r;
    if (!open_) return r;
    // The Region holds mutex_ for as long as it lives and render waits for it meanwhile, so keep
    // it briefly and call nothing that takes mutex_ on the same thread.
    r.lock_ = std::unique_lock<std::mutex>(mutex_);
    offset %= size_;
    bytes = std::min(bytes, size_);
    r.part1 = ring_.data() + offset;
    // In a 100-byte ring, 30 bytes from offset 80 give 20 bytes here and 10 at the start of the
    // ring.
    r.size1 = std::min(bytes, size_ - offset);
    if (r.size1 < bytes) {
        r.part2 = ring_.data();
        r.size2 = bytes - r.size1;
    }
    return r;
}

bool SoundBuffer::write(uint32_t offset, const void* data, uint32_t bytes) {
    Region r = lock(offset, bytes);
    if (!r) return false;
    // A null pointer writes silence, which is 0 for signed samples.
    if (data) {
        std::memcpy(r.part1, data, r.size1);
        if (r.size2) std::memcpy(r.part2, static_cast<const uint8_t*>(data) + r.size1, r.size2);
    } else {
        std::memset(r.part1, 0, r.size1);
        if (r.size2) std::memset(r.part2, 0, r.size2);
    }
    return true;
}

std::vector<uint8_t> SoundBuffer::snapshot() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // The copy starts at ring offset 0, not at the play cursor.
    return ring_;
}

bool SoundBuffer::set_volume(int32_t v) {
    if (!open_) return false;
    v = std::clamp(v, kMinVolume, kMaxVolume);
    volume_.store(v);
    // Worked out once here, so that render only has to multiply.
    gain_.store(gain_of(v));
    return true;
}

bool SoundBuffer::get_volume(int32_t* v) const {
    if (!open_ || !v) return false;
    *v = volume_.load();
    return true;
}

void SoundBuffer::sdl_callback(void* self, uint8_t* stream, int len) {
    static_cast<SoundBuffer*>(self)->render(stream, static_cast<uint32_t>(len));
}

void SoundBuffer::render(uint8_t* out, uint32_t len) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!playing_.load() || size_ == 0) {
        // SDL expects the whole block to be filled, so silence is written out; the cursor stays
        // put.
        std::memset(out, 0, len);
        return;
    }
    // Read once per block, so a new volume is heard from the next block on.
    const float gain = gain_.load();
    uint32_t cursor = cursor_.load();
    // What the device takes now starts playing now, and its end when it has played.
    reported_at_ = std::chrono::steady_clock::now() +
                   std::chrono::microseconds(int64_t(len) * 1000000 / format_.bytes_per_second());
    for (uint32_t i = 0; i + 1 < len; i += 2) {
        int16_t s;
        std::memcpy(&s, ring_.data() + cursor, 2);
        const float scaled = std::clamp(s * gain, -32768.0f, 32767.0f);
        const int16_t o = static_cast<int16_t>(scaled);
        std::memcpy(out + i, &o, 2);
        cursor += 2;
        if (cursor >= size_) cursor = 0;
    }
    if (len % 2) out[len - 1] = 0;
    cursor_.store(cursor);
}

}  // namespace kov
