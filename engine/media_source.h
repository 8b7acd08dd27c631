#pragma once
// One open record file being played: the read thread walks its chunks, pushes every video chunk
// to the media transform as a media sample and feeds the audio chunks to the audio output. The
// play modes, seeking, speed and volume restart or steer that thread; the whole-file queries
// (positions, G-sensor series) run on the caller's thread.
//
// Threads: the caller (the player), one read thread per run, and the transform's and audio
// output's own threads. The file is used by the read thread while it runs; every operation that
// reads or moves it on the caller's thread stops the read thread first.
#include <atomic>
#include <cstdint>
#include <memory>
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

namespace kov {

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

    // Observers for tests and tools.
    bool has_audio_output() const { return m_audio != nullptr; }
    CAudioPlay* audio_output() { return m_audio.get(); }
    // The time of the sound being heard (see SoundClock).
    SoundClock& sound_clock() { return m_sound_clock; }
    bool read_thread_running() const { return m_read_thread.joinable(); }
    int32_t volume() const { return m_volume.load(); }

private:
    void do_read();
    // Stops the read thread and waits for it.
    void stop_read_thread();
    // Stops reading and the transform, then starts both again in `state` from `position`.
    void restart(PlayState state, int64_t position, bool step_mode, int64_t step_target,
                 bool pass_enable_audio);
    // Backward play from picture `from` (shown first) to the record's first picture.
    bool start_reverse(int64_t from);
    void do_read_backward();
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

    FileIO m_file;
    std::optional<RecordIndex> m_index;
    OpenParams m_params;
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
    int64_t m_first_info_position = -1;
    int64_t m_last_info_position = -1;
    PackedDateTime m_start_time = 0;
    PackedDateTime m_end_time = 0;
    int64_t m_file_size = 0;
    // Before the audio output, which writes it, and outliving it: the transform reads it until
    // the player stops the transform, after the source has released its audio output.
    SoundClock m_sound_clock;
    std::unique_ptr<CAudioPlay> m_audio;
    std::mutex m_lock;  // the source lock: set_audio_sync
};

}  // namespace kov
