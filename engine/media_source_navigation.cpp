// Going to one picture of the record: decoding from the key picture at or before it without
// presenting, a kept copy for back steps, or one more picture from a parked decoder.
#include <algorithm>

#include "engine/media_source.h"
#include "engine/record_scan.h"

namespace kov {

int64_t c_mirn_eye_media_source::index_of_picture(int64_t chunk_position) const {
    if (!m_rec->index || chunk_position < 0) return -1;
    const auto& pictures = m_rec->index->video_positions;
    const auto it = std::lower_bound(pictures.begin(), pictures.end(),
                                     static_cast<uint32_t>(chunk_position));
    if (it == pictures.end() || *it != static_cast<uint32_t>(chunk_position)) return -1;
    return it - pictures.begin();
}

int64_t c_mirn_eye_media_source::shown_picture_index() {
    if (!m_transform || !m_open) return -1;
    const int64_t shown = m_transform->get_shown_chunk_position();
    if (shown < 0) return -1;
    // A picture of the record played on into, not yet taken up: not one of this record's.
    const uint32_t record = m_transform->get_shown_record();
    if (record != 0 && record != m_rec->serial) return -1;
    if (!m_rec->index) record_index();
    return index_of_picture(shown);
}

int64_t c_mirn_eye_media_source::picture_count() {
    if (!m_open) return 0;
    return static_cast<int64_t>(record_index().video_positions.size());
}

bool c_mirn_eye_media_source::show_picture(int64_t index) {
    PlayState state = m_state.load();
    if (state == PlayState::Idle) state = PlayState::Paused;  // unpaced reading: one picture, paused
    return go_to_picture(index, state);
}

bool c_mirn_eye_media_source::go_to_picture(int64_t index, PlayState state) {
    if (!m_open || !m_transform) return false;
    const RecordIndex& ix = record_index();  // built once; stops the read thread the first time
    const int64_t count = static_cast<int64_t>(ix.video_positions.size());
    if (count == 0) return false;
    index = std::clamp<int64_t>(index, 0, count - 1);
    if (state == PlayState::Backward) return start_reverse(index);  // backward from the picture
    const int64_t target = ix.video_positions[size_t(index)];
    const bool paused = IsPausedState(state);

    if (paused && channel0()) {
        // One more picture from a decoder parked on the one before: no new run.
        const int64_t parked = m_transform->parked_at();
        if (index > 0 && parked == ix.video_positions[size_t(index - 1)] &&
            (!m_read_done.load() || m_transform->get_queue_length() > 0)) {
            m_state = state;
            m_transform->set_step(true, -1);
            m_transform->set_run(true);
            return true;
        }
        // A copy kept from decoding this group before (back steps).
        stop_read_thread();
        m_transform->stop(true);
        if (m_transform->show_kept_picture(target)) {
            silence_audio();
            m_audio_started = 0;
            m_enable_audio = 0;
            m_state = state;
            m_clock_started = 0;
            m_transform->set_step(false, -1);
            m_transform->set_speed(0);
            m_transform->start(m_clock, &m_clock_started, &m_state, nullptr);
            return true;
        }
    }

    // Decode from the key picture at or before the target, reading from the info chunk that
    // comes before that key picture (the samples take their time and position from it).
    int64_t key = index;
    while (key > 0 && !ix.key_pictures[size_t(key)]) --key;
    int64_t from = ix.picture_infos[size_t(key)];
    if (from < 0) from = m_rec->first_info_position;

    stop_read_thread();
    const bool play_on = !paused;
    m_enable_audio = 0;
    silence_audio();
    m_audio_started = 0;
    if (state == PlayState::Forward && m_speed.load() == 1 && m_audio) m_audio->start();
    m_sound_from_picture = state == PlayState::Forward ? target : -1;
    if (play_on) m_transform->clear_kept_pictures();
    const bool video = channel0();
    m_transform->stop(true);
    m_state = state;
    m_clock_started = 0;
    m_audio_started = 0;
    if (video) {
        m_transform->set_target_picture(target, play_on);
        m_transform->set_step(false, -1);
        m_transform->set_speed(paused ? 0 : m_speed.load());
        m_transform->start(m_clock, &m_clock_started, &m_state, &m_enable_audio);
    }
    m_rec->file.seek(0, from < 0 ? 0 : from);
    m_stop = false;
    m_read_done = false;
    m_read_thread = std::thread(&c_mirn_eye_media_source::do_read, this, m_rec.get());
    return true;
}

}  // namespace kov
