#pragma once
// The stage between the media source and the renderer: it queues the samples that the read thread
// pushes, decodes them on its own thread and presents every picture through the render callback,
// paced against the frame rate or the playback clock. Backward play buffers the pictures of one
// group and shows them in reverse order on a second thread.
//
// Samples whose payload is larger than the input buffer (kInputBufferSize, 1280 x 1024 x 3 bytes)
// are dropped without being decoded: the decoder could not take them whole, and a cut frame would
// only show garbage.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/engine_types.h"
#include "engine/i_a_codec.h"
#include "engine/i_media_transform.h"
#include "engine/pacing_time.h"
#include "engine/picture_cache.h"
#include "engine/sound_clock.h"
#include "platform/manual_reset_event.h"

namespace kov {

// How the decode thread paces a forward picture (state 3, not stepping).
//
// Every speed on the timer clock waits for each picture's deadline: the time it is due at the
// chosen speed, one frame duration / speed after the previous picture's (a quarter of the speed
// is four frame durations). Sleeping a share of the frame's budget, as the frame-rate table
// once did, assumed that decoding filled the rest of the frame time and ran several per cent
// slow at the slow speeds and several times too fast at the fast ones on a quick machine.
// Normal speed with sound waits, before presenting, until the sound reaches the picture.
struct PacingPlan {
    enum Kind { None, ClockWait, Deadline };
    Kind kind = None;
    double frame_ms = 0;    // Deadline: ms between two pictures at this speed
};
// The frame duration (1000 / frame rate) less the time spent presenting, t0 and t1 being the
// millisecond clock before and after; the clock's wrap-around (every 49.7 days) between the two
// counts as the few milliseconds it is, not as a budget of 49 days.
int64_t frame_budget(int32_t frame_rate, uint32_t t0, uint32_t t1);
PacingPlan forward_pacing(int32_t speed, int32_t frame_rate, bool audio_clock);

class c_ruza_media_transform : public I_media_transform {
public:
    // The largest payload the decode thread takes (a 1280 x 1024 picture at 3 bytes per pixel).
    static constexpr uint32_t kInputBufferSize = 3932160;
    // A picture this far ahead of the clock re-anchors the clock to the picture instead of
    // waiting: the sound and the pictures are on different timelines.
    static constexpr int64_t kAudioResyncMs = 1740;
    // Decoded pictures held for backward play (both queues): about 30 of 1280 x 1024.
    static constexpr size_t kBackwardBudget = size_t(60) << 20;
    // Pictures held to the sound come no more than this far (in thousandths of a frame) off
    // one frame after the picture before.
    static constexpr int64_t kClockRateTolerance = 25;

    using CodecFactory = std::function<std::unique_ptr<I_A_Codec>()>;

    c_ruza_media_transform();
    ~c_ruza_media_transform() override;

    void start(Clock* clock, std::atomic<uint8_t>* clock_started, std::atomic<PlayState>* state,
               std::atomic<uint8_t>* enable_audio) override;
    void stop(bool flush) override;
    void push(std::unique_ptr<MediaSample> sample) override;
    void flush() override;
    int64_t get_shown_info_position() override;
    int64_t get_shown_chunk_position() override;
    int64_t get_shown_info_position_copy() override;
    int64_t get_shown_position_offset() override;
    int64_t get_shown_timestamp() override;
    uint32_t get_shown_record() override;
    void get_shown_time_adjustment(int32_t* time_offset, int32_t* extra_hour) override;
    int32_t get_queue_length() override;
    void set_run(bool run) override;
    void set_step(bool on, int64_t target) override;
    void set_speed(int32_t speed) override;
    uint8_t get_flag() override;
    void set_flag(uint8_t value) override;
    int64_t peek_next_timestamp() override;
    bool is_waiting() override;
    int64_t get_waited_timestamp() override;

    void set_render_callback(RenderCallback callback, void* context) override;
    // The sound clock that pictures wait for at normal speed with sound (the playback clock
    // while it has no value). It must outlive the decode thread. Set while stopped.
    void set_sound_clock(SoundClock* clock) override { m_sound_clock = clock; }

    void set_target_picture(int64_t chunk_position, bool play_on) override;
    bool show_kept_picture(int64_t chunk_position) override;
    int64_t parked_at() override { return m_parked_at.load(); }
    void clear_kept_pictures() override { m_kept.clear(); }
    void end_of_input() override;
    int64_t dropped_pictures() override { return m_dropped.load(); }
    int64_t get_queued_bytes() override;
    bool wait_for_room(int32_t samples, int64_t bytes, int timeout_ms,
                       const std::atomic<bool>* give_up) override;
    void wake_reader() override;
    const PictureCache& kept_pictures() const { return m_kept; }

    // The time pacing runs on (the steady clock unless replaced). Set while stopped.
    void set_pacing_time(PacingTime* time) { m_time = time ? time : &steady_pacing_time(); }

    // Decoders are made by this factory (a CFFMpegWrapper unless replaced). Set it while stopped.
    void set_codec_factory(CodecFactory factory);

    int32_t get_speed() const { return m_speed.load(); }
    bool is_stopped() const { return m_stop.load() != 0; }

private:
    struct BackwardQueue {
        std::mutex lock;
        std::deque<std::unique_ptr<OwnedPicture>> pictures;  // newest at the front
        std::atomic<int32_t> ready{0};
    };
    struct ShownFrame {
        int64_t chunk_position = -1;
        int64_t info_position = -1;
        int64_t info_position_copy = -1;
        int64_t position_offset = -1;
        int64_t timestamp = 0;
        int32_t time_offset = -1;
        int32_t extra_hour = -1;
        uint32_t record = 0;
    };

    void do_decode();
    void do_backward_display();
    // The sample's fields of a picture (no planes or size).
    static FrameInfo describe(const MediaSample& sample);
    // The next queued sample, waiting for one; null when stopped.
    std::unique_ptr<MediaSample> wait_for_sample();
    // Takes the first queued sample (m_input_lock held, the queue not empty) and wakes a reader
    // waiting for room once there is the room it waits for.
    std::unique_ptr<MediaSample> take_first_locked();
    // A paused run to a target picture: shows it early from a decoder on several threads and
    // gives the samples back for the playing decoder to catch up (media_transform_burst.cpp).
    void burst_to_target();

    // Forward presenting: clock anchor, step mode, callback, pacing.
    void anchor_clock(const MediaSample& sample, int64_t timestamp);
    void present_forward(const FrameInfo& info);
    // The target picture's part of present_forward: true when the picture was handled (dropped
    // or presented and parked), false when it is to be presented as in play.
    bool handle_target_picture(const FrameInfo& info);
    // Keeps a copy of a stepped-to picture for back steps.
    void keep_for_back_steps(const FrameInfo& info);
    // A run that starts on a kept copy presents it and parks.
    void present_kept_picture();
    void present(const FrameInfo& info);
    // Resets the run event after a step picture, so that the thread pauses after it.
    void pause_after_step();
    // Waits until the clock reaches the picture's timestamp, or re-anchors it when the picture
    // is far ahead.
    // With `latest`, a live sound clock holds the picture no later than that.
    void wait_for_clock(int64_t timestamp, const PacingTime::time_point* latest = nullptr);
    // When the picture is due on the clock: its info chunk's timestamp plus its index times the
    // exact frame duration. The record's timestamps step by whole milliseconds (33 at 30 fps)
    // and leave the rest (43 ms) before the next info chunk; held to them, pictures would come
    // unevenly.
    int64_t due_time(const FrameInfo& info);
    void buffer_backward(const FrameInfo& info, bool* key_flag, bool* first_group);
    // Hands the filled queue to the display thread and waits until the other one is free.
    void close_backward_group();
    size_t backward_bytes();

    // Sleeps `step` ms for every 10 ms of budget while running; false when stopped or paused.
    bool sleep_budget(int64_t budget, int step);
    // Waits until the next picture's deadline (frame_ms after this one's) in short sleeps
    // while running; t0 is when this picture was handed over.
    void pace_to_deadline(PacingTime::time_point t0, double frame_ms);
    bool running() const { return m_stop.load() == 0 && m_run_flag.load() != 0; }
    void clear_backward_queues();
    void set_shown(const ShownFrame& f);

    RenderCallback m_callback = nullptr;
    void* m_callback_context = nullptr;
    CodecFactory m_codec_factory;
    SoundClock* m_sound_clock = nullptr;
    PacingTime* m_time = &steady_pacing_time();
    // Added to the sound clock after a re-anchoring while the sound plays on another timeline
    // than the pictures (decode thread only; cleared by start).
    int64_t m_sound_offset = 0;
    // due_time's count (decode thread only; cleared by start).
    int64_t m_due_info_position = -1;
    int64_t m_due_base = 0;
    int64_t m_due_index = 0;

    std::atomic<uint8_t> m_stop{1};
    ManualResetEvent m_run_event;
    std::atomic<uint8_t> m_run_flag{1};
    std::atomic<uint8_t> m_step_mode{0};
    std::atomic<int64_t> m_step_target{-1};
    std::atomic<int64_t> m_target_picture{-1};
    std::atomic<bool> m_target_play_on{false};
    std::atomic<int64_t> m_kept_target{-1};
    std::atomic<int64_t> m_parked_at{-1};
    PictureCache m_kept;
    bool m_sample_key = false;  // the sample being decoded is a key picture (decode thread only)
    // The target already shown by burst_to_target: the playing decoder reaches it without
    // showing or keeping anything (decode thread only).
    int64_t m_catch_up_to = -1;
    std::atomic<int32_t> m_speed{1};
    std::atomic<uint8_t> m_flag{0};

    Clock* m_global_ts = nullptr;
    std::atomic<uint8_t>* m_clock_started = nullptr;
    std::atomic<PlayState>* m_state = nullptr;
    std::atomic<uint8_t>* m_enable_audio = nullptr;

    std::atomic<uint8_t> m_waiting{0};
    std::atomic<int64_t> m_waited_timestamp{-1};

    std::mutex m_input_lock;
    std::deque<std::unique_ptr<MediaSample>> m_input;
    int64_t m_input_bytes = 0;  // payload bytes in m_input, under m_input_lock
    ManualResetEvent m_data_event;
    // The room a reader waits for in wait_for_room (samples -1: none waits), under m_input_lock.
    std::condition_variable m_room;
    int32_t m_room_samples = -1;
    int64_t m_room_bytes = 0;

    std::mutex m_shown_lock;
    ShownFrame m_shown;

    BackwardQueue m_backward[2];
    std::atomic<int32_t> m_fill_index{0};
    std::atomic<int32_t> m_display_index{0};

    // When the next forward picture is due (decode thread only); m_have_deadline is cleared
    // by start, resume and speed changes, so the next picture sets a new one.
    PacingTime::time_point m_next_deadline;
    std::atomic<bool> m_have_deadline{false};
    // When the picture before was shown at normal speed with sound (decode thread only; the
    // flag is cleared by start, resume and speed changes).
    PacingTime::time_point m_clock_paced_at;
    std::atomic<bool> m_have_clock_paced{false};
    std::atomic<bool> m_input_ended{false};
    std::atomic<int64_t> m_dropped{0};

    std::thread m_decode_thread;
    std::thread m_display_thread;  // started by the decode thread, joined by stop() after it
};

}  // namespace kov
