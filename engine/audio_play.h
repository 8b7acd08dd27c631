#pragma once
// The audio output: plays the record's G.711 µ-law pieces through a 4-second looping sound
// buffer, fed every 40 ms from a queue, and while audible drives the playback clock from the
// timestamps of the pieces it has written.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/engine_types.h"
#include "engine/sound_clock.h"
#include "platform/periodic_timer.h"
#include "platform/sound_buffer.h"

namespace kov {

// ITU-T G.711 µ-law byte to a 16-bit sample.
int16_t mulaw_to_linear(uint8_t b);

// The clock rule: the item's timestamp less the sound between the last play cursor and the
// write cursor (bytes x 1000 / 16000 in single precision), truncated.
int64_t audio_clock_from(int64_t item_timestamp, uint32_t bytes_ahead);

class CAudioPlay {
public:
    static constexpr int32_t kBytesPerSecond = 16000;
    static constexpr uint32_t kBufferSize = 64000;        // 4 seconds
    static constexpr unsigned kPeriodMs = 40;             // feed timer period
    static constexpr uint32_t kRefillThreshold = 2560;    // buffer size x period / 1000
    static constexpr uint32_t kMaxCursorJump = 3 * kRefillThreshold;  // 7680
    static constexpr size_t kMaxHeldPieces = 3;

    enum State { kNoDevice = 0, kCreated = 1, kPlaying = 2, kStopped = 3 };

    // window: owner of the sound device (unused here); clock: the player's playback clock.
    CAudioPlay(void* window, Clock* clock);
    virtual ~CAudioPlay();
    CAudioPlay(const CAudioPlay&) = delete;
    CAudioPlay& operator=(const CAudioPlay&) = delete;

    // Releases an existing device, then opens the sound output (the process-wide choice of
    // device). False without a sound device; error() then tells why.
    bool open();
    // As open() on a chosen device; tests use SoundDevice::Manual to move the cursor themselves.
    bool open_device(SoundDevice device);
    // Plays the buffer looping and starts the feed timer; only with a buffer and while audible.
    bool start();
    // Stops playing: cursors 0, the ring silent. Before playing again, mute and then
    // prime_and_unmute put the 40 ms lead of silence back ahead of the play cursor.
    void stop();
    void stop_and_clear();
    void release();
    void mute();
    void prime_and_unmute();
    // Clears the queue and the pieces held while not live.
    void reset();
    // Queues one µ-law piece at its timestamp with the volume (hundredths of dB). False when
    // refused (closing or no device).
    bool queue_piece(uint32_t bytes, int32_t volume, const uint8_t* data, int64_t timestamp);

    // Live: pieces are decoded and queued for playing; otherwise held back, not played.
    void set_live(bool live);
    bool is_live() const { return live_.load(); }
    // Taken by the media source around changes of live and mute.
    std::recursive_mutex& live_lock() { return live_lock_; }

    // Reported at every feed with the timestamp of the sound at the device's played position;
    // held while nothing audible plays. The clock must outlive this output (the media source
    // owns both). Set before start.
    void set_sound_clock(SoundClock* clock) { sound_clock_ = clock; }

    // One feed of the buffer; the feed timer calls it every 40 ms.
    void feed_once();

    // Observers.
    // Sound devices opened by every output of this process so far (a play list that plays on
    // into its next record keeps its device).
    static uint64_t devices_opened();
    int32_t state() const { return state_.load(); }
    bool is_audible() const { return audible_.load(); }
    bool underrun() const { return underrun_.load(); }
    int32_t error() const { return error_.load(); }
    int32_t saved_volume() const { return saved_volume_.load(); }
    uint32_t write_cursor() const;
    uint32_t last_play_cursor() const;
    size_t queued_items() const;
    size_t queued_bytes() const;
    size_t held_pieces() const;
    bool feed_timer_running() const { return timer_.running(); }
    // The sound buffer while a device is open, else null (tests move the manual cursor).
    SoundBuffer* sound_buffer() { return buffer_.get(); }

private:
    struct Item {
        std::vector<int16_t> pcm;
        size_t read = 0;  // bytes already written to the buffer
        int64_t timestamp = 0;
        size_t remaining() const { return pcm.size() * 2 - read; }
    };

    void stop_locked();
    void clear_queue();
    void update_clock(int64_t timestamp);
    // Writes at the write cursor; `timestamp` is that of the first byte, -1 for silence.
    void write_at_cursor_locked(const void* data, uint32_t bytes, int64_t timestamp = -1);
    // The ring starts again from position 0: what was written no longer plays.
    void reset_timeline_locked();
    void report_sound_clock_locked();

    void* window_;
    Clock* clock_;
    std::atomic<int32_t> closing_{0};
    std::atomic<bool> live_{true};
    std::recursive_mutex live_lock_;

    // Serialises open, start, stop and release, which the caller and the read thread both use.
    // Never taken by the feed, so stop may wait for a feed while holding it.
    std::recursive_mutex control_lock_;
    // Player core; core_lock_ guards the buffer, the cursors and the state changes.
    mutable std::mutex core_lock_;
    std::unique_ptr<SoundBuffer> buffer_;
    uint32_t write_cursor_ = 0;
    uint32_t last_play_cursor_ = 0;
    std::atomic<bool> underrun_{false};
    std::atomic<int32_t> state_{kNoDevice};
    std::atomic<bool> audible_{true};
    std::atomic<int32_t> saved_volume_{0};
    std::atomic<int32_t> error_{0};
    PeriodicTimer timer_;

    // What the ring holds ahead of the play cursor, in bytes counted since the timeline began:
    // stretches of sound with the timestamp of their first byte, or of silence (-1).
    struct Span {
        uint64_t begin, end;
        int64_t timestamp;
    };
    std::deque<Span> spans_;
    uint64_t written_total_ = 0;
    SoundClock* sound_clock_ = nullptr;

    // The queue has its own lock.
    mutable std::mutex queue_lock_;
    std::deque<Item> queue_;
    std::deque<std::vector<uint8_t>> held_;  // newest pieces received while not live
};

}  // namespace kov
