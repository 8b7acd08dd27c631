/*
 * Sets the contract between a player and the object that reads a record file and feeds a media
 * transform: commands go in through play, pause, seek and the setters, and progress comes back
 * through getters. All operations are pure virtual, so an implementation has to supply the
 * reserved ones as well. The numbered entries follow declaration order, and the two without a
 * number stand after them, leaving those places unchanged.
 */
#pragma once
// A record file being played: reading, play modes, seeking and the whole-file queries.
#include <cstdint>
#include <vector>

#include "engine/engine_types.h"
#include "engine/i_media_transform.h"

namespace kov {

class I_media_source {
public:
    virtual ~I_media_source() = default;                                         // slot 0
    // The transform comes in as a raw pointer, so the signature hands over no ownership, in
    // contrast to the transform's own push, which takes samples by unique_ptr.
    virtual bool open_source(const OpenParams* params, I_media_transform* transform) = 0;  // 1
    virtual bool play(int32_t mode) = 0;                                         // 2
    virtual void pause() = 0;                                                    // 3
    virtual int32_t get_state() = 0;                                             // 4
    virtual void close(int unused) = 0;                                          // 5
    virtual void set_channel_mask(int32_t mask) = 0;                             // 6
    virtual void set_audio_sync(int32_t value) = 0;                              // 7
    virtual PackedDateTime get_start_time() = 0;                                 // 8
    virtual PackedDateTime get_end_time() = 0;                                   // 9
    virtual int64_t get_current_time() = 0;                                      // 10
    virtual int64_t get_first_info_position(int unused) = 0;                     // 11
    virtual int64_t get_last_info_position(int unused) = 0;                      // 12
    virtual int64_t get_current_frame_position(bool add_offset) = 0;             // 13
    virtual int64_t get_current_info_position(bool add_offset) = 0;              // 14
    // Reserved entries keep the numbering of those below; removing this one would shift seek from
    // 17 to 16.
    virtual int64_t reserved_15() = 0;                                           // 15: returns 0
    virtual void reserved_16(int64_t, int64_t, int64_t, int64_t) = 0;            // 16: nothing
    virtual void seek(int64_t position, int32_t unused) = 0;                     // 17
    virtual void set_speed(int32_t speed) = 0;                                   // 18
    virtual void set_volume(int32_t volume) = 0;                                 // 19
    virtual bool step_backward() = 0;                                            // 20
    virtual bool step_forward() = 0;                                             // 21
    virtual int32_t get_speed() = 0;                                             // 22
    virtual int32_t get_reader_status() = 0;                                     // 23
    virtual int32_t reserved_24() = 0;                                           // 24: returns 0
    virtual void reserved_25(int64_t, int64_t, int64_t) = 0;                     // 25: nothing
    virtual void reserved_26(int64_t) = 0;                                       // 26: nothing
    virtual int64_t get_file_size() = 0;                                         // 27
    virtual uint8_t reserved_28() = 0;                                           // 28: returns 0
    virtual bool is_audio_sync() = 0;                                            // 29
    // Results come back through the four pointers, as there is no return value to report failure
    // with.
    virtual void get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y,
                              std::vector<int32_t>* z, int32_t* has_gps) = 0;    // 30
    // Entries are 32 bits wide, so a listed position is at most 4,294,967,295, while seek and the
    // position getters carry 64 bits.
    virtual std::vector<uint32_t> list_positions(int32_t kind) = 0;              // 31: 3 info, 4 video

    // Direct writes of the state by the player (set_state) and reads by its clock timer.
    virtual void set_state(int32_t state) = 0;
    // A byte rather than a bool: test it against zero, not against true.
    virtual uint8_t is_open() = 0;
};

}  // namespace kov
