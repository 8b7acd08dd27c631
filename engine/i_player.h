/*
 * Declares what a user interface can ask of the playback of one file: open supplies the parameters
 * and the render callback, then play, pause, seek and the setters steer it while getters report
 * time, position and state. Many calls have a counterpart in I_media_source, but the slot numbers
 * differ, so the two lists are not interchangeable. The state can be read here but not written.
 */
#pragma once
// The interface through which the user interface plays one record file.
#include <cstdint>

#include "engine/engine_types.h"

namespace kov {

class IPlayer {
public:
    virtual ~IPlayer() = default;                                                     // slot 0
    // The callback and its context travel as a pair, as in the transform's set_render_callback;
    // the context is an untyped pointer, so its real type is a matter between the caller and the
    // callback.
    virtual bool open(OpenParams* params, RenderCallback callback, void* context,
                      bool keep_open) = 0;                                            // 1
    virtual void close(bool release) = 0;                                            // 2
    virtual bool play(int32_t mode) = 0;                                              // 3
    virtual void set_channel_mask(int32_t mask) = 0;                                  // 4
    virtual void reserved_5(int64_t) = 0;                                             // 5
    virtual void pause() = 0;                                                         // 6
    virtual bool is_open() = 0;                                                       // 7
    // Start and end times come in two forms: calendar fields written through a pointer, or a
    // packed value returned directly.
    virtual void get_start_time(CalendarTime* out) = 0;                               // 8
    virtual PackedDateTime get_start_time_packed() = 0;                               // 9
    virtual void get_end_time(CalendarTime* out) = 0;                                 // 10
    virtual PackedDateTime get_end_time_packed() = 0;                                 // 11
    virtual void get_current_calendar_time(CalendarTime* out) = 0;                    // 12
    virtual int64_t get_current_time() = 0;                                           // 13
    virtual int64_t get_first_info_position() = 0;                                    // 14
    virtual int64_t get_last_info_position() = 0;                                     // 15
    virtual int64_t get_current_info_position() = 0;                                  // 16
    // The second argument is named count here, while the media source's seek declares its own as
    // unused.
    virtual void seek(int64_t position, int32_t count) = 0;                           // 17
    virtual void set_speed(int32_t speed) = 0;                                        // 18
    virtual int32_t get_state() = 0;                                                  // 19
    virtual void set_audio_sync(int32_t value) = 0;                                   // 20
    virtual int32_t get_speed() = 0;                                                  // 21
    virtual int32_t get_reader_status() = 0;                                          // 22
    virtual int32_t reserved_23() = 0;                                                // 23
    virtual void reserved_24(int64_t, int64_t, int64_t) = 0;                          // 24
    virtual void reserved_25(int64_t) = 0;                                            // 25
    virtual int64_t reserved_26() = 0;                                                // 26
    virtual int64_t get_file_size() = 0;                                              // 27
};

}  // namespace kov
