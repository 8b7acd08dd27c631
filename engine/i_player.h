#pragma once
// The interface through which the user interface plays one record file.
#include <cstdint>
#include <string>

#include "engine/engine_types.h"
#include "engine/play_state.h"

namespace kov {

class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual bool open(OpenParams* params, RenderCallback callback, void* context,
                      bool keep_open) = 0;
    virtual void close(bool release) = 0;
    virtual bool play(PlayState mode) = 0;
    virtual void set_channel_mask(int32_t mask) = 0;
    virtual void pause() = 0;
    virtual bool is_open() = 0;
    virtual void get_start_time(CalendarTime* out) = 0;
    virtual PackedDateTime get_start_time_packed() = 0;
    virtual void get_end_time(CalendarTime* out) = 0;
    virtual PackedDateTime get_end_time_packed() = 0;
    virtual void get_current_calendar_time(CalendarTime* out) = 0;
    virtual int64_t get_current_time() = 0;
    virtual int64_t get_first_info_position() = 0;
    virtual int64_t get_last_info_position() = 0;
    virtual int64_t get_current_info_position() = 0;
    virtual void seek(int64_t position, int32_t count) = 0;
    virtual void set_speed(int32_t speed) = 0;
    virtual PlayState get_state() = 0;
    virtual void set_audio_sync(int32_t value) = 0;
    virtual int32_t get_speed() = 0;
    virtual int32_t get_reader_status() = 0;
    virtual int64_t get_file_size() = 0;

    // A play list's record to play on into without a break: after the open one's last picture
    // (forward) or before its first (backward). It is opened and walked ahead, on a thread of its
    // own; once its first picture is shown it is the open record (record_serial changes), with
    // the same sound device and clock. The same path and direction again changes nothing.
    // Once the player has gone on into it, say what follows it (prepare_next, or drop_next for
    // nothing): until then reading waits at its end (a short record is read to its end at once,
    // before the caller has seen it taken up).
    virtual bool prepare_next(const OpenParams& params, bool forward) = 0;
    virtual void drop_next() = 0;
    enum NextStatus { kNoNext = 0, kPreparing = 1, kNextReady = 2, kNextFailed = 3 };
    // The prepared record's state for this direction (kNoNext when prepared for the other).
    virtual NextStatus next_status(bool forward) = 0;
    // The open record: a number new with every open and every record played on into, its path.
    virtual uint32_t record_serial() = 0;
    virtual std::string record_path() = 0;
};

}  // namespace kov
