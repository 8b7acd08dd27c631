#pragma once
// The stage between the media source and the renderer: queues samples, decodes and presents them.
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/engine_types.h"
#include "engine/play_state.h"
#include "engine/sound_clock.h"

namespace kov {

class I_media_transform {
public:
    virtual ~I_media_transform() = default;
    virtual void start(Clock* clock, std::atomic<uint8_t>* clock_started,
                       std::atomic<PlayState>* state, std::atomic<uint8_t>* enable_audio) = 0;
    virtual void stop(bool flush) = 0;
    virtual void push(std::unique_ptr<MediaSample> sample) = 0;
    virtual void flush() = 0;
    virtual int64_t get_shown_info_position() = 0;
    virtual int64_t get_shown_chunk_position() = 0;
    virtual int64_t get_shown_info_position_copy() = 0;
    virtual int64_t get_shown_position_offset() = 0;
    virtual int64_t get_shown_timestamp() = 0;
    // The record (MediaSample::record) of the picture shown.
    virtual uint32_t get_shown_record() = 0;
    virtual void get_shown_time_adjustment(int32_t* time_offset, int32_t* extra_hour) = 0;
    virtual int32_t get_queue_length() = 0;
    virtual void set_run(bool run) = 0;
    virtual void set_step(bool on, int64_t target) = 0;
    virtual void set_speed(int32_t speed) = 0;
    virtual uint8_t get_flag() = 0;
    virtual void set_flag(uint8_t value) = 0;
    virtual int64_t peek_next_timestamp() = 0;
    virtual bool is_waiting() = 0;
    virtual int64_t get_waited_timestamp() = 0;

    // Installed by the player right after construction.
    virtual void set_render_callback(RenderCallback callback, void* context) = 0;
    // The clock of the sound being heard, set by the media source that owns it.
    virtual void set_sound_clock(SoundClock* clock) = 0;

    // Going to one picture, named by its chunk position. Set while stopped.
    // The next run drops every picture before it (decoding them, and keeping copies of those
    // of its group for back steps unless `play_on`), presents it, then parks as a step does,
    // or with `play_on` plays on from it. -1: no target.
    virtual void set_target_picture(int64_t chunk_position, bool play_on) = 0;
    // The next run presents the kept copy of this picture and parks; false (and nothing set)
    // when no copy is kept.
    virtual bool show_kept_picture(int64_t chunk_position) = 0;
    // The chunk position of the picture the decode thread has parked after; -1 when it has not
    // parked after a picture it decoded (running, stopped, or parked on a kept copy).
    virtual int64_t parked_at() = 0;
    // Drops the kept copies (a continuous run does not use them).
    virtual void clear_kept_pictures() = 0;
    // Backward play: no more samples come in this run (the last group is complete).
    virtual void end_of_input() = 0;
    // Pictures backward play left out because decoding could not keep up, since start.
    virtual int64_t dropped_pictures() = 0;
    // The payload bytes of the samples waiting to be decoded.
    virtual int64_t get_queued_bytes() = 0;
    // For the reader holding back: waits until no more than `samples` samples and `bytes`
    // payload bytes wait to be decoded, the transform stops, `give_up` is set (seen when
    // wake_reader is called after setting it), or `timeout_ms` pass. True when there is room.
    virtual bool wait_for_room(int32_t samples, int64_t bytes, int timeout_ms,
                               const std::atomic<bool>* give_up) = 0;
    virtual void wake_reader() = 0;
};

}  // namespace kov
