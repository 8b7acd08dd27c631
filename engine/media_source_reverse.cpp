// Backward play: the read thread reads the record group by group from the end towards the start
// (each group forward, from its key picture), so that the transform can decode a group and show
// its pictures in reverse order.
#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/media_source.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"

namespace kov {

bool c_mirn_eye_media_source::start_reverse(int64_t from) {
    const RecordIndex& ix = record_index();  // before the read thread: it reads the index
    if (ix.video_positions.empty() || !m_transform) return false;
    stop_read_thread();
    m_enable_audio = 0;
    silence_audio();
    m_audio_started = 0;
    m_transform->stop(true);
    m_transform->set_target_picture(-1, false);
    m_transform->clear_kept_pictures();
    m_sound_from_picture = -1;
    m_state = PlayState::Backward;
    m_clock_started = 0;
    m_reverse_from = std::clamp<int64_t>(from, -1, int64_t(ix.video_positions.size()) - 1);
    if (channel0()) {
        m_transform->set_step(false, -1);
        m_transform->set_speed(m_speed.load());
        m_transform->start(m_clock, &m_clock_started, &m_state, nullptr);
    }
    m_stop = false;
    m_read_done = false;
    m_read_thread = std::thread(&c_mirn_eye_media_source::do_read_backward, this, m_rec.get());
    return true;
}

void c_mirn_eye_media_source::do_read_backward(OpenRecord* rec) {
    const RecordIndex* ix = &*rec->index;
    int64_t last = m_reverse_from.load();  // the last picture of the group to read next
    std::optional<ChunkWalker> walker_store;
    walker_store.emplace(rec->file);
    while (!m_stop.load()) {
        if (last < 0) {
            // On into the prepared record before this one, from its last picture: its last group
            // closes this one's first.
            OpenRecord* next = next_for_reading(false, rec);
            if (!next) break;
            rec = next;
            ix = &*rec->index;
            last = int64_t(ix->video_positions.size()) - 1;
            walker_store.emplace(rec->file);
            if (m_crossing_observer) m_crossing_observer(rec->serial);
            continue;
        }
        ChunkWalker& walker = *walker_store;
        const auto& pictures = ix->video_positions;
        int64_t key = last;
        while (key > 0 && !ix->key_pictures[size_t(key)]) --key;
        const int64_t info = ix->picture_infos[size_t(key)];
        rec->file.seek(0, info >= 0 ? info : std::max<int64_t>(rec->first_info_position, 0));
        ReadContext ctx;
        while (!m_stop.load()) {
            Chunk chunk;
            const ChunkKind kind = walker.next(&chunk);
            if (kind == ChunkKind::End) break;
            if (kind == ChunkKind::Info) {
                ctx.apply_info(chunk.info, chunk.start);
            } else if (kind == ChunkKind::Video) {
                const int64_t position = chunk.start + 4;
                if (position > int64_t(pictures[size_t(last)])) break;  // the group is read
                std::unique_ptr<MediaSample> sample = read_media_sample(walker, chunk, ctx);
                if (!sample) break;
                if (position < int64_t(pictures[size_t(key)])) continue;
                sample->record = rec->serial;
                if (channel0() && m_transform) m_transform->push(std::move(sample));
                while (!m_stop.load() && channel0() && m_transform &&
                       transform_queue_full())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        last = key - 1;
    }
    // The first group has no key picture after it to close it.
    if (!m_stop.load() && m_transform) m_transform->end_of_input();
    m_read_done = true;
}

}  // namespace kov
