#include "engine/media_source.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "engine/record_format.h"
#include "engine/record_scan.h"

namespace kov {

namespace {

constexpr int64_t kAudioPieceMs = 125;
constexpr int64_t kAudioBytesPerMs = 8;  // mu-law at 8000 Hz
// The silence the audio output primes its buffer with before the first sound.
constexpr int64_t kSoundPrimeMs =
    int64_t(CAudioPlay::kRefillThreshold) * 1000 / CAudioPlay::kBytesPerSecond;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The entry before `position` in the info chunk list; the first entry for the first one or one
// not in the list.
int64_t previous_info(const std::vector<uint32_t>& infos, int64_t position) {
    if (infos.empty()) return position;
    auto it = std::find(infos.begin(), infos.end(), static_cast<uint32_t>(position));
    if (it == infos.end() || it == infos.begin()) return infos.front();
    return *(it - 1);
}

}  // namespace

c_mirn_eye_media_source::c_mirn_eye_media_source() = default;

c_mirn_eye_media_source::~c_mirn_eye_media_source() {
    close(0);
    drop_next();
}

bool c_mirn_eye_media_source::open_source(const OpenParams* params, I_media_transform* transform) {
    if (!params) return false;
    stop_read_thread();

    m_sound_clock.reset();
    m_audio = std::make_unique<CAudioPlay>(params->window, params->clock);
    m_audio->set_sound_clock(&m_sound_clock);
    if (m_audio->open()) {
        m_audio->start();
        silence_audio();
    } else {
        m_audio.reset();  // no sound device: video only
    }
    m_audio_started = 0;
    m_enable_audio = 1;

    m_stop = false;
    m_clock_started = 0;
    m_clock = params->clock;
    m_transform = transform;
    if (m_transform) m_transform->set_sound_clock(&m_sound_clock);
    // A new file: nothing prepared for the one before is played on into.
    drop_next();
    m_rec = std::make_unique<OpenRecord>();
    m_rec->params = *params;
    m_rec->serial = ++m_serials;
    if (m_rec->params.file_marker == -1) open_record(m_rec.get());
    m_state = PlayState::Paused;
    m_open = 1;
    return true;
}

void c_mirn_eye_media_source::stop_read_thread() {
    m_stop = true;
    // A reader holding back for room goes at once, not at the end of its wait (up to 30 ms
    // on every mode change).
    if (m_transform) m_transform->wake_reader();
    if (m_read_thread.joinable()) m_read_thread.join();
    // The next run starts in the record the caller sees; the prepared one stays prepared.
    std::lock_guard<std::mutex> g(m_next_lock);
    if (m_crossed && m_next) m_next->file.seek(0, m_next->first_info_position);
    m_crossed = false;
}

void c_mirn_eye_media_source::silence_audio() {
    if (!m_audio) return;
    std::lock_guard<std::recursive_mutex> g(m_audio->live_lock());
    if (m_audio->is_live()) {
        m_audio->set_live(false);
        m_audio->mute();
    }
}

void c_mirn_eye_media_source::restart(PlayState state, int64_t position, bool step_mode,
                                      int64_t step_target, bool pass_enable_audio) {
    stop_read_thread();
    const bool video = channel0() && m_transform;
    // Stopped even with the video switched off, so that no picture of the earlier run follows.
    if (m_transform) {
        m_transform->stop(true);
        m_transform->set_target_picture(-1, false);
        if (!step_mode) m_transform->clear_kept_pictures();
    }
    m_sound_from_picture = -1;
    m_state = state;
    m_clock_started = 0;
    // A run that is not a step needs its pace back: the steps leave the transform at speed 0.
    m_audio_started = 0;
    if (video) {
        m_transform->set_step(step_mode, step_target);
        const bool step = state == PlayState::StepForward || state == PlayState::StepBackward;
        m_transform->set_speed(step ? 0 : m_speed.load());
        m_transform->start(m_clock, &m_clock_started, &m_state,
                           pass_enable_audio ? &m_enable_audio : nullptr);
    }
    m_rec->file.seek(0, position == -1 ? 0 : position);
    m_stop = false;
    m_read_done = false;
    m_read_thread = std::thread(&c_mirn_eye_media_source::do_read, this, m_rec.get());
}

bool c_mirn_eye_media_source::play(PlayState mode) {
    m_enable_audio = 0;
    if (mode != PlayState::Forward) {
        // Only forward play feeds sound. The sound read ahead of the picture (seconds of it)
        // would otherwise go on playing, and setting the clock, under the picture of the new
        // mode. Forward play clears it with its first audio chunk.
        stop_read_thread();
        silence_audio();
        m_audio_started = 0;
    }
    // A shown picture: forward play goes on from the picture after it, first and last are
    // exact pictures.
    const int64_t shown = shown_picture_index();
    if (channel0() && m_transform) {
        if (mode == PlayState::Forward && shown >= 0)
            return go_to_picture(std::min(shown + 1, picture_count() - 1), PlayState::Forward);
        if (mode == PlayState::Backward && shown >= 0) return start_reverse(shown - 1);
        if (mode == PlayState::Last && picture_count() > 0) return go_to_picture(picture_count() - 1, PlayState::Last);
        if (mode == PlayState::First && m_rec->index && picture_count() > 0) return go_to_picture(0, PlayState::First);
    }
    int64_t position = m_transform ? m_transform->get_shown_info_position() : -1;
    if (mode == PlayState::First) position = m_rec->first_info_position;
    if (mode == PlayState::Last) position = m_rec->last_info_position;
    if (!channel0()) position = 0;  // the transform is not restarted either
    restart(mode, position, mode == PlayState::Last || mode == PlayState::First, -1, true);
    return true;
}

void c_mirn_eye_media_source::pause() {
    stop_read_thread();
    m_state = PlayState::Paused;
    if (m_transform) m_transform->stop(true);
    if (m_audio) m_audio->stop();
}

PlayState c_mirn_eye_media_source::get_state() { return m_state.load(); }

void c_mirn_eye_media_source::close(int) {
    stop_read_thread();
    drop_next();
    m_rec->file.close();
    m_rec->index.reset();
    m_open = 0;
    if (m_audio) {
        m_audio->release();
        m_audio.reset();
    }
    m_audio_started = 0;
    m_enable_audio = 0;
}

void c_mirn_eye_media_source::set_channel_mask(int32_t mask) { m_channel_mask = mask; }

void c_mirn_eye_media_source::set_audio_sync(int32_t value) {
    std::lock_guard<std::mutex> g(m_lock);
    silence_audio();
    m_audio_started = 0;
    m_enable_audio = 0;
    m_audio_sync = value;
    if (value != 0 && m_transform) m_transform->flush();
    m_enable_audio = value != 0 ? 1 : 0;
}

PackedDateTime c_mirn_eye_media_source::get_start_time() { return m_open ? m_rec->start_time : 0; }
PackedDateTime c_mirn_eye_media_source::get_end_time() { return m_open ? m_rec->end_time : 0; }

int64_t c_mirn_eye_media_source::get_current_time() {
    if (!m_open) return 0;
    if (!channel0() || !m_transform) return -1;
    const int64_t ts = m_transform->get_shown_timestamp();
    return ts == 0 ? -1 : ts;
}

int64_t c_mirn_eye_media_source::get_first_info_position(int) {
    return m_open ? m_rec->first_info_position : 0;
}
int64_t c_mirn_eye_media_source::get_last_info_position(int) {
    return m_open ? m_rec->last_info_position : 0;
}

int64_t c_mirn_eye_media_source::get_current_frame_position(bool add_offset) {
    if (!channel0() || !m_transform) return 0;
    const int64_t pos = m_transform->get_shown_chunk_position();
    if (pos == -1) return -1;
    return add_offset ? pos + m_transform->get_shown_position_offset() : pos;
}

int64_t c_mirn_eye_media_source::get_current_info_position(bool add_offset) {
    if (!channel0() || !m_transform) return 0;
    const int64_t pos = m_transform->get_shown_info_position();
    if (pos == -1) return -1;
    return add_offset ? pos + m_transform->get_shown_position_offset() : pos;
}

void c_mirn_eye_media_source::seek(int64_t position, int32_t) {
    // A picture's own position (as the window's slider gives) goes to exactly that picture;
    // forward play plays on from it and the paused states stay paused on it. Other offsets
    // read from the info chunk at or before them.
    const PlayState now = m_state.load();
    if (m_open && channel0() && m_transform && now != PlayState::Idle && position >= 0) {
        const RecordIndex& ix = record_index();
        const auto& pictures = ix.video_positions;
        const auto it = std::lower_bound(pictures.begin(), pictures.end(),
                                         static_cast<uint32_t>(position));
        if (it != pictures.end() && *it == static_cast<uint32_t>(position)) {
            go_to_picture(it - pictures.begin(), now);
            return;
        }
    }
    stop_read_thread();
    if (m_state == PlayState::Forward && m_speed == 1) {
        silence_audio();
        m_audio_started = 0;
    }
    const int64_t found = search_info_at_or_before(m_rec->file, position);
    const bool video = channel0() && m_transform;
    if (m_transform) {
        m_transform->stop(true);
        m_transform->set_target_picture(-1, false);
    }
    m_sound_from_picture = -1;
    m_clock_started = 0;
    if (video) {
        // First, last and the paused states (pause, the steps) show the one picture there and
        // stay paused; played on continuously they would race through the record unpaced.
        const PlayState state = m_state.load();
        m_transform->set_step(IsPausedState(state), -1);
        m_transform->start(m_clock, &m_clock_started, &m_state, &m_enable_audio);
    }
    m_rec->file.seek(0, found < 0 ? 0 : found);
    m_stop = false;
    m_read_done = false;
    m_read_thread = std::thread(&c_mirn_eye_media_source::do_read, this, m_rec.get());
}

void c_mirn_eye_media_source::set_speed(int32_t speed) {
    // The same speed again (the window sets it after every PLAY) changes nothing: restarting the
    // sound here would drop what was read ahead and start it seconds past the pictures.
    if (speed == m_speed.load()) return;
    const bool to_normal_in_play = speed == 1 && m_state == PlayState::Forward;
    {
        // Under the live lock, so that the read thread never queues the rest of an audio chunk
        // that it began at the old speed after the queue was cleared for the new one.
        std::unique_lock<std::recursive_mutex> live;
        if (m_audio) live = std::unique_lock<std::recursive_mutex>(m_audio->live_lock());
        m_speed = speed;
        if (!to_normal_in_play && m_audio) m_audio->stop_and_clear();
    }
    if (to_normal_in_play && channel0() && m_transform) {
        // The sound has to come from where the pictures are, not from where reading got to:
        // read again from the picture after the one shown.
        const int64_t shown = shown_picture_index();
        if (shown >= 0) {
            go_to_picture(std::min(shown + 1, picture_count() - 1), PlayState::Forward);
            return;
        }
    }
    if (to_normal_in_play && m_audio) {
        m_audio->start();
        silence_audio();
        m_audio_started = 0;  // audio resumes with the next audio chunk
    }
    if (channel0() && m_transform) m_transform->set_speed(speed);
}

void c_mirn_eye_media_source::set_volume(int32_t volume) { m_volume = volume; }

bool c_mirn_eye_media_source::transform_queue_full() {
    return m_transform->get_queue_length() > kMaxQueuedSamples ||
           m_transform->get_queued_bytes() > kMaxQueuedBytes;
}

bool c_mirn_eye_media_source::step_forward() {
    const PlayState state = m_state.load();
    const int64_t shown = shown_picture_index();
    if (shown >= 0 && channel0() && m_transform) {
        if (state == PlayState::Forward || state == PlayState::Backward) pause();
        return go_to_picture(shown + 1, PlayState::StepForward);
    }
    // Nothing shown yet (a preview's first picture): the first picture from where reading is.
    stop_read_thread();
    if (state == PlayState::Paused && m_audio) m_audio->start();
    silence_audio();
    m_audio_started = 0;
    m_enable_audio = 0;
    const int64_t info = m_transform ? m_transform->get_shown_info_position() : -1;
    restart(PlayState::StepForward, info, true, -1, true);
    return true;
}

bool c_mirn_eye_media_source::step_backward() {
    const PlayState state = m_state.load();
    const int64_t shown = shown_picture_index();
    if (shown >= 0 && channel0() && m_transform) {
        if (state == PlayState::Forward || state == PlayState::Backward) pause();
        return go_to_picture(std::max<int64_t>(shown - 1, 0), PlayState::StepBackward);
    }
    stop_read_thread();
    if (state == PlayState::Paused && m_audio) m_audio->start();
    silence_audio();
    m_audio_started = 0;
    m_enable_audio = 0;
    const int64_t info = m_transform ? m_transform->get_shown_info_position() : -1;
    int64_t position = search_info_before(m_rec->file, info);
    if (position < 0 || position >= info) position = 0;
    restart(PlayState::StepBackward, position, true, -1, false);
    return true;
}

int32_t c_mirn_eye_media_source::get_speed() { return m_speed.load(); }

int32_t c_mirn_eye_media_source::get_reader_status() {
    return m_stop.load() ? 3 : m_rec->params.request_kind;
}

int64_t c_mirn_eye_media_source::get_file_size() { return m_open ? m_rec->file_size : 0; }

bool c_mirn_eye_media_source::is_audio_sync() { return m_audio_sync.load() != 0; }

void c_mirn_eye_media_source::get_g_sensor(std::vector<int32_t>* x, std::vector<int32_t>* y,
                                           std::vector<int32_t>* z, int32_t* has_gps) {
    // Only the first walk of the file stops reading (record_index): a record played on into
    // was walked ahead, and its play goes on.
    const RecordIndex& index = record_index();
    if (x) x->insert(x->end(), index.x.begin(), index.x.end());
    if (y) y->insert(y->end(), index.y.begin(), index.y.end());
    if (z) z->insert(z->end(), index.z.begin(), index.z.end());
    if (has_gps && index.has_gps) *has_gps = 1;
}

std::vector<uint32_t> c_mirn_eye_media_source::list_positions(int32_t kind) {
    // Only the first walk of the file stops reading (record_index): a later call must not cut
    // off the play or seek under way.
    if (kind == kPositionsInfo) return record_index().info_positions;
    if (kind == kPositionsVideo) return record_index().video_positions;
    return {};
}

const RecordIndex& c_mirn_eye_media_source::record_index() {
    // The main view asks for the picture positions and the G-sensor series right after opening;
    // both come from one walk of the file.
    if (!m_rec->index) {
        stop_read_thread();  // the walk moves the file that the read thread reads
        m_rec->index = index_record(m_rec->file);
    }
    return *m_rec->index;
}

// ---------------------------------------------------------------------------------------------
// The read thread

void c_mirn_eye_media_source::do_read(OpenRecord* rec) {
    ReadContext ctx;
    bool backward = false;
    std::vector<uint32_t> infos;  // info chunk positions, filled once backward play begins
    int64_t current_info = -1;
    std::vector<uint8_t> audio(kAudioPayloadSize);
    // `rec` is the caller's record; the prepared one follows once it ends in forward play.
    std::optional<ChunkWalker> walker_store;
    walker_store.emplace(rec->file);
    // The timestamp of the picture that forward play starts at, once it has been read.
    int64_t sound_from = m_sound_from_picture.load() >= 0 ? INT64_MAX : INT64_MIN;
    int64_t first_picture_ts = INT64_MIN;  // the first picture read in this run
    int64_t sound_start = INT64_MIN;

    while (!m_stop.load()) {
        ChunkWalker& walker = *walker_store;
        Chunk chunk;
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) {
            // Forward play goes on into the prepared record from its first chunk: its pictures
            // follow in this run, its sound after this one's without a break.
            OpenRecord* next =
                m_state == PlayState::Forward ? next_for_reading(true, rec) : nullptr;
            if (!next) break;
            rec = next;
            rec->file.seek(0, std::max<int64_t>(rec->first_info_position, 0));
            walker_store.emplace(rec->file);
            ctx = ReadContext{};
            sound_from = INT64_MIN;
            sound_start = INT64_MIN;
            if (m_crossing_observer) m_crossing_observer(rec->serial);
            continue;
        }

        if (kind == ChunkKind::Audio) {
            if (!m_audio) continue;  // the walk passes the payload
            if (!walker.read_payload(audio.data())) break;
            // On to the chunk's end: the same next chunk as stepping through its padding, without
            // the pause that unknown data gets.
            rec->file.seek(0, chunk.start + kAudioChunkSize);
            // The speed check and the eight pieces belong together (see set_speed).
            std::lock_guard<std::recursive_mutex> live(m_audio->live_lock());
            if (m_state == PlayState::Forward && m_speed == 1) {
                if (!m_audio_started) {
                    m_audio_started = 1;
                    m_audio->reset();
                    m_audio->set_live(true);
                    m_audio->prime_and_unmute();
                    m_enable_audio = 1;
                    m_audio->start();
                    // The priming silence plays first: the sound heard after it belongs that
                    // much past the first picture, so that much of it is left out.
                    const int64_t first = sound_from != INT64_MIN && sound_from != INT64_MAX
                                              ? sound_from
                                              : first_picture_ts;
                    if (first != INT64_MIN) sound_start = first + kSoundPrimeMs;
                }
                for (int k = 0; k < 8; ++k) {
                    const int64_t ts = audio_piece_timestamp(chunk.audio.timestamp, k);
                    const int64_t from = std::max(sound_from, sound_start);
                    if (ts + kAudioPieceMs <= from) continue;  // before the first picture
                    const int64_t cut = from > ts ? from - ts : 0;  // ms of the piece left out
                    const uint32_t skip = uint32_t(cut * kAudioBytesPerMs);
                    m_audio->queue_piece(1000 - skip, m_volume.load(),
                                         audio.data() + 1000 * k + skip, ts + cut);
                }
            }
        } else if (kind == ChunkKind::Info) {
            ctx.apply_info(chunk.info, chunk.start);
            if (m_state == PlayState::Backward) backward = true;
            if (backward) {
                current_info = chunk.start;
                if (infos.empty()) {
                    infos = rec->index ? rec->index->info_positions
                                       : kov::list_positions(rec->file, kPositionsInfo, &m_stop);
                    current_info = previous_info(infos, chunk.start);
                    rec->file.seek(0, current_info);
                }
            }
        } else if (kind == ChunkKind::Video) {
            std::unique_ptr<MediaSample> sample = read_media_sample(walker, chunk, ctx);
            if (!sample) break;
            sample->record = rec->serial;
            if (sound_from == INT64_MAX && sample->chunk_position >= m_sound_from_picture.load())
                sound_from = sample->timestamp;
            if (first_picture_ts == INT64_MIN) first_picture_ts = sample->timestamp;
            // With the video switched off the transform is not running: nothing would take
            // the samples, and they would pile up without bound.
            const bool video = channel0() && m_transform;
            if (m_state != PlayState::Backward) {
                if (video) m_transform->push(std::move(sample));
            } else if (sample->key_frame) {
                if (video) m_transform->push(std::move(sample));
                if (!infos.empty()) {
                    current_info = previous_info(infos, current_info);
                    rec->file.seek(0, current_info);
                }
            }  // other frames are not shown in backward play
            // Held back until the decoder has taken half of what waits: a sleep of 30 ms left
            // a fast decoder without samples for part of it.
            while (!m_stop.load() && channel0() && m_transform && transform_queue_full())
                m_transform->wait_for_room(kMaxQueuedSamples / 2, kMaxQueuedBytes / 2, 30, &m_stop);
            std::this_thread::yield();
        } else {
            // Unknown data; the walk has moved on to the next block. A whole block without a
            // chunk is damage and gets a pause; the padding behind a second's video chunks
            // (mid-block) is passed at once, so that unpaced reading is not held back by it.
            if (chunk.start % kBlockSize == 0) sleep_ms(10);
        }
        if (!m_transform) m_stop = true;
    }
    m_read_done = true;
}

}  // namespace kov
