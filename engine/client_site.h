#pragma once
// The player: the object through which the user interface plays one record file. It owns the
// media source and the media transform of the open file, keeps the playback clock m_global_ts
// and advances it every 30 ms from its timer; almost everything else is forwarded to the source.
//
// Threads and the render callback
// -------------------------------
// Every IPlayer operation and every operation below must be called from one thread (the user
// interface thread); none of them may be called from inside the render callback.
//
// The render callback given to open() runs on an engine thread, never on the caller's thread:
// on the transform's decode thread in forward play, first/last picture and the steps, and on its
// backward display thread in backward play. It is called for one picture at a time (never
// concurrently with itself for one player) and:
//   - the FrameInfo and the picture planes it points to are valid only during the call; copy or
//     convert what you keep before returning;
//   - the time it takes is part of the picture's presenting time: forward pacing subtracts it
//     from the frame's budget, so a slow callback slows playback, and one that blocks stalls the
//     decode thread (and with it close(), pause() and every mode change, which wait for that
//     thread). Take only short locks in it; hand the picture to the user interface by copying it
//     under the window's lock and posting (never sending or waiting for) a notification;
//   - close(), pause(), open(), seek() and play() stop the transform's threads and return only
//     after a running callback has returned (a step forward during play, state 3 or 7, only
//     pauses and resumes the transform and does not wait). After pause() and close() no callback
//     comes until the next play, step or seek; after close(true) or the player's destruction
//     none comes again;
//   - it may read the player's clock (clock()), which is atomic, and the sound clock
//     (read_sound_clock()), and nothing else of the player.
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/engine_types.h"
#include "engine/i_player.h"
#include "engine/media_source.h"
#include "engine/media_transform.h"
#include "engine/multimedia_timer.h"
#include "engine/record_route.h"

namespace kov {

class CClientSite : public CMultimediaTimer, public IPlayer {
public:
    static constexpr unsigned kClockPeriodMs = 30;

    CClientSite();
    ~CClientSite() override;  // as close(true), then the timer stops
    CClientSite(const CClientSite&) = delete;
    CClientSite& operator=(const CClientSite&) = delete;

    // IPlayer.
    bool open(OpenParams* params, RenderCallback callback, void* context, bool keep_open) override;
    void close(bool release) override;
    bool play(PlayState mode) override;
    // Stores the mask and restarts a running mode in the same mode; paused states (1, 7, 8)
    // stay paused and take the mask up with the next play or step.
    void set_channel_mask(int32_t mask) override;
    void pause() override;
    bool is_open() override;
    void get_start_time(CalendarTime* out) override;
    PackedDateTime get_start_time_packed() override;
    void get_end_time(CalendarTime* out) override;
    PackedDateTime get_end_time_packed() override;
    void get_current_calendar_time(CalendarTime* out) override;
    int64_t get_current_time() override;
    int64_t get_first_info_position() override;
    int64_t get_last_info_position() override;
    int64_t get_current_info_position() override;
    void seek(int64_t position, int32_t count) override;
    void set_speed(int32_t speed) override;
    PlayState get_state() override;
    void set_audio_sync(int32_t value) override;
    int32_t get_speed() override;
    int32_t get_reader_status() override;
    int64_t get_file_size() override;
    bool prepare_next(const OpenParams& params, bool forward) override;
    void drop_next() override;
    NextStatus next_status(bool forward) override;
    uint32_t record_serial() override;
    std::string record_path() override;

    // The player's own operations.
    virtual int64_t get_current_frame_position();
    virtual void set_state(PlayState state);
    virtual std::vector<uint32_t> list_positions(int32_t kind);
    virtual void get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y,
                              std::vector<int32_t>* z, int32_t* has_gps);
    // The clock advance, every 30 ms on the timer thread.
    void on_timer() override;

    // The route of a record file (one point per info chunk with its first picture), for the
    // map. Read from a file of its own on the caller's thread: playback is not disturbed, and
    // records of a play list that are not open can be read too. Empty when it cannot be read.
    static std::vector<RouteSecond> read_route(const std::string& path);

    // Exactly picture `index` of list_positions(4), keeping the play state: paused stays paused
    // on it, forward play plays on from it (see c_mirn_eye_media_source::show_picture).
    bool seek_picture(int64_t index);
    // The index of the picture shown last, -1 when none.
    int64_t shown_picture_index();

    // The volume, in hundredths of a decibel, handed to the source (0 = full).
    void set_volume(int32_t volume);

    Clock& clock() { return m_global_ts; }
    // The time of the sound being heard now (see SoundClock); false while none plays.
    bool read_sound_clock(int64_t* ms);
    // The open file's stages; null when no file was opened (or after close(true)).
    I_media_source* source() { return m_source.get(); }
    I_media_transform* transform() { return m_transform.get(); }
    // Handed to every source opened from now on (c_mirn_eye_media_source::set_prepare_hook,
    // set_crossing_observer): tests.
    void set_prepare_hook(std::function<void(const std::string& path)> hook);
    void set_crossing_observer(std::function<void(uint32_t serial)> observer);

private:
    // The source, first made to take up a record played on into once its picture is shown.
    c_mirn_eye_media_source* current();

    // Closes the source, stops the transform, then deletes both.
    void release_objects();

    std::unique_ptr<c_mirn_eye_media_source> m_source;
    std::unique_ptr<c_ruza_media_transform> m_transform;
    RenderCallback m_callback = nullptr;
    std::function<void(const std::string&)> m_prepare_hook;
    std::function<void(uint32_t)> m_crossing_observer;
    Clock m_global_ts{0};
    // Held by the timer thread while it uses the source, and around replacing it.
    std::mutex m_source_lock;
};

}  // namespace kov
