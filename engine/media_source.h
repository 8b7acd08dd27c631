#pragma once
// One open record file being played: the read thread walks its chunks, pushes every video chunk
// to the media transform as a media sample and feeds the audio chunks to the audio output. The
// play modes, seeking, speed and volume restart or steer that thread; the whole-file queries
// (positions, G-sensor series) run on the caller's thread.
//
// A record to play on into (the next of a play list forward, the one before backward) can be
// prepared while this one plays: it is opened and walked on a thread of its own, and the read
// thread goes on into it at this record's end (forward) or start (backward), so that its
// pictures and sound follow in the same run, on the same decoder, sound device and clock. The
// record the caller sees (times, positions, the whole-file queries) becomes the prepared one
// once its first picture is shown (adopt_shown_record).
//
// Threads: the caller (the player), one read thread per run, the preparing thread, and the
// transform's and audio output's own threads. A record's file is used by the read thread while
// it reads it; every operation that reads or moves it on the caller's thread stops the read
// thread first.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio_play.h"
#include "engine/engine_types.h"
#include "engine/file_io.h"
#include "engine/record_scan.h"
#include "engine/i_media_source.h"
#include "engine/i_media_transform.h"
#include "engine/i_player.h"

namespace kov {

// One record file opened for playing: the file, what the open scan found, the whole-file walk.
struct OpenRecord {
    FileIO file;
    std::optional<RecordIndex> index;
    OpenParams params;
    int64_t first_info_position = -1;
    int64_t last_info_position = -1;
    PackedDateTime start_time = 0;
    PackedDateTime end_time = 0;
    int64_t file_size = 0;
    uint32_t serial = 0;  // tags its samples (MediaSample::record)
};

class c_mirn_eye_media_source : public I_media_source {
public:
    // The read thread waits while the transform holds more samples than this.
    static constexpr int32_t kMaxQueuedSamples = 280;
    // Read-ahead in bytes too: at the recorder's 1280 x 1024 bitrate the count alone would hold
    // about 25 MiB of payload (over three seconds of pictures is plenty).
    static constexpr int64_t kMaxQueuedBytes = int64_t(8) << 20;
    bool transform_queue_full();

    c_mirn_eye_media_source();
    ~c_mirn_eye_media_source() override;
    c_mirn_eye_media_source(const c_mirn_eye_media_source&) = delete;
    c_mirn_eye_media_source& operator=(const c_mirn_eye_media_source&) = delete;

    bool open_source(const OpenParams* params, I_media_transform* transform) override;
    bool play(PlayState mode) override;
    void pause() override;
    PlayState get_state() override;
    void close(int unused) override;
    void set_channel_mask(int32_t mask) override;
    void set_audio_sync(int32_t value) override;
    PackedDateTime get_start_time() override;
    PackedDateTime get_end_time() override;
    int64_t get_current_time() override;
    int64_t get_first_info_position(int unused) override;
    int64_t get_last_info_position(int unused) override;
    int64_t get_current_frame_position(bool add_offset) override;
    int64_t get_current_info_position(bool add_offset) override;
    void seek(int64_t position, int32_t unused) override;
    void set_speed(int32_t speed) override;
    void set_volume(int32_t volume) override;
    bool step_backward() override;
    bool step_forward() override;
    int32_t get_speed() override;
    int32_t get_reader_status() override;
    int64_t get_file_size() override;
    bool is_audio_sync() override;
    void get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y, std::vector<int32_t>* z,
                      int32_t* has_gps) override;
    std::vector<uint32_t> list_positions(int32_t kind) override;

    void set_state(PlayState state) override { m_state = state; }
    uint8_t is_open() override { return m_open.load(); }

    // Going to one picture by its index in list_positions(kPositionsVideo), keeping the state:
    // paused states (1, 5 to 8) show it and stay paused, forward play plays on from it, backward
    // play goes on backward from it. Clamped to the record's pictures; false without any.
    bool show_picture(int64_t index);
    // The index of the picture shown last, -1 when none was shown (or it is not in the list).
    int64_t shown_picture_index();
    // The record's pictures (list_positions(kPositionsVideo)), from the whole-file walk.
    int64_t picture_count();

    // The record to play on into after this one: forward after its last picture, backward
    // before its first. Opened and walked on a thread of its own; the same path and direction
    // again changes nothing. False when reading has gone on into the one prepared before (it is
    // kept).
    bool prepare_next(const OpenParams& params, bool forward);
    void drop_next();
    using NextStatus = IPlayer::NextStatus;
    static constexpr NextStatus kNoNext = IPlayer::kNoNext, kPreparing = IPlayer::kPreparing,
                                kNextReady = IPlayer::kNextReady, kNextFailed = IPlayer::kNextFailed;
    // The prepared record's status when prepared for this direction, else kNoNext.
    NextStatus next_status(bool forward);
    // Once the prepared record's first picture has been shown, it becomes the record of every
    // query and command (the one before is closed). Caller's thread. Reading then waits at its
    // end until prepare_next or drop_next says what follows.
    void adopt_shown_record();
    // The record the queries answer for: its serial (new with every open and adoption) and path.
    uint32_t record_serial() const { return m_rec->serial; }
    const std::string& record_path() const { return m_rec->params.path; }
    // Called on the preparing thread before it opens the record (tests make opening slow).
    void set_prepare_hook(std::function<void(const std::string& path)> hook) {
        m_prepare_hook = std::move(hook);
    }
    // Called on the read thread when reading goes on into the prepared record, with its serial.
    void set_crossing_observer(std::function<void(uint32_t serial)> observer) {
        m_crossing_observer = std::move(observer);
    }

    // Observers for tests and tools.
    bool has_audio_output() const { return m_audio != nullptr; }
    CAudioPlay* audio_output() { return m_audio.get(); }
    // The time of the sound being heard (see SoundClock).
    SoundClock& sound_clock() { return m_sound_clock; }
    bool read_thread_running() const { return m_read_thread.joinable(); }
    int32_t volume() const { return m_volume.load(); }

private:
    // The read thread, from the record given (the caller's when it starts).
    void do_read(OpenRecord* rec);
    // Stops the read thread and waits for it.
    void stop_read_thread();
    // Stops reading and the transform, then starts both again in `state` from `position`.
    void restart(PlayState state, int64_t position, bool step_mode, int64_t step_target,
                 bool pass_enable_audio);
    // Backward play from picture `from` (shown first) to the record's first picture.
    bool start_reverse(int64_t from);
    void do_read_backward(OpenRecord* rec);
    // Shows picture `index` and puts the source in `state` (see show_picture).
    bool go_to_picture(int64_t index, PlayState state);
    // The index of the picture at this chunk position, -1 when there is none.
    int64_t index_of_picture(int64_t chunk_position) const;
    // Mutes the audio output and makes it not live; pieces queued meanwhile are not played.
    void silence_audio();
    bool channel0() const { return (m_channel_mask.load() & 1) != 0; }

    // The whole-file walk behind list_positions and get_g_sensor, done once per opened file.
    // Written only on the caller's thread with the read thread stopped.
    const RecordIndex& record_index();
    // The prepared record for reading on into after `reading`, once its preparation is done;
    // null when there is none for this direction, it failed, or the read thread is stopped
    // meanwhile.
    OpenRecord* next_for_reading(bool forward, const OpenRecord* reading);
    // Opens the record and reads what the open scan finds; false when it cannot be read.
    static bool open_record(OpenRecord* rec);

    // The record the caller sees; the read thread uses the one it started in (or went on into).
    std::unique_ptr<OpenRecord> m_rec = std::make_unique<OpenRecord>();
    uint32_t m_serials = 0;
    std::mutex m_next_lock;  // m_next, m_next_forward, m_crossed
    std::unique_ptr<OpenRecord> m_next;
    bool m_next_forward = true;
    bool m_crossed = false;  // the read thread reads m_next
    // The caller has said what follows the record taken up last (prepare_next or drop_next);
    // the first record opened has nothing after it until told.
    bool m_next_decided = true;
    std::atomic<int32_t> m_next_status{kNoNext};
    std::atomic<bool> m_prepare_stop{false};
    std::thread m_prepare_thread;
    std::function<void(const std::string&)> m_prepare_hook;
    std::function<void(uint32_t)> m_crossing_observer;
    std::atomic<PlayState> m_state{PlayState::Idle};
    std::atomic<uint8_t> m_open{0};
    Clock* m_clock = nullptr;
    std::atomic<uint8_t> m_clock_started{0};
    std::atomic<int32_t> m_channel_mask{0xFFFF};
    std::atomic<int32_t> m_speed{1};
    std::atomic<int32_t> m_volume{0};
    std::atomic<int32_t> m_audio_sync{0};
    std::atomic<uint8_t> m_audio_started{0};
    std::atomic<uint8_t> m_enable_audio{0};
    std::atomic<bool> m_stop{false};
    // The read thread has passed the end of the file (or stopped).
    std::atomic<bool> m_read_done{false};
    // Forward play from a picture within a second: sound pieces that end before this picture
    // (its chunk position, -1 none) are not played, so the sound starts in step with it.
    std::atomic<int64_t> m_sound_from_picture{-1};
    std::atomic<int64_t> m_reverse_from{-1};
    I_media_transform* m_transform = nullptr;
    std::thread m_read_thread;
    // Before the audio output, which writes it, and outliving it: the transform reads it until
    // the player stops the transform, after the source has released its audio output.
    SoundClock m_sound_clock;
    std::unique_ptr<CAudioPlay> m_audio;
    std::mutex m_lock;  // the source lock: set_audio_sync
};

}  // namespace kov
