#pragma once
// A record file being played: reading, play modes, seeking and the whole-file queries.
#include <cstdint>
#include <vector>

#include "engine/engine_types.h"
#include "engine/i_media_transform.h"
#include "engine/play_state.h"

namespace kov {

class I_media_source {
public:
    virtual ~I_media_source() = default;
    virtual bool open_source(const OpenParams* params, I_media_transform* transform) = 0;
    virtual bool play(PlayState mode) = 0;
    virtual void pause() = 0;
    virtual PlayState get_state() = 0;
    virtual void close(int unused) = 0;
    virtual void set_channel_mask(int32_t mask) = 0;
    virtual void set_audio_sync(int32_t value) = 0;
    virtual PackedDateTime get_start_time() = 0;
    virtual PackedDateTime get_end_time() = 0;
    virtual int64_t get_current_time() = 0;
    virtual int64_t get_first_info_position(int unused) = 0;
    virtual int64_t get_last_info_position(int unused) = 0;
    virtual int64_t get_current_frame_position(bool add_offset) = 0;
    virtual int64_t get_current_info_position(bool add_offset) = 0;
    virtual void seek(int64_t position, int32_t unused) = 0;
    virtual void set_speed(int32_t speed) = 0;
    virtual void set_volume(int32_t volume) = 0;
    virtual bool step_backward() = 0;
    virtual bool step_forward() = 0;
    virtual int32_t get_speed() = 0;
    virtual int32_t get_reader_status() = 0;
    virtual int64_t get_file_size() = 0;
    virtual bool is_audio_sync() = 0;
    virtual void get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y,
                              std::vector<int32_t>* z, int32_t* has_gps) = 0;
    virtual std::vector<uint32_t> list_positions(int32_t kind) = 0;  // kind: 3 info, 4 video

    // Direct writes of the state by the player (set_state) and reads by its clock timer.
    virtual void set_state(PlayState state) = 0;
    virtual uint8_t is_open() = 0;
};

}  // namespace kov
