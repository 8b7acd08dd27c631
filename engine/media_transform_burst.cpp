// Going to a picture while paused, fast: the pictures from the key picture to the target are
// decoded on several threads, the target is shown and the ones before it are kept for back
// steps; then the samples go back to the front of the queue, and the playing decoder (one
// thread, which later steps and play go on with) decodes them again without showing anything
// and parks on the target.
#include <deque>
#include <memory>

#include "engine/burst_decoder.h"
#include "engine/media_transform.h"

namespace kov {

namespace {

// A group longer than this is not the recorder's: leave it to the playing decoder.
constexpr size_t kMostBurstSamples = 600;

}  // namespace

std::unique_ptr<MediaSample> c_ruza_media_transform::wait_for_sample() {
    while (!m_stop.load()) {
        std::unique_lock<std::mutex> l(m_input_lock);
        if (!m_input.empty()) {
            return take_first_locked();
        }
        m_data_event.reset();
        l.unlock();
        if (!m_stop.load()) m_data_event.wait();
    }
    return nullptr;
}

void c_ruza_media_transform::burst_to_target() {
    const int64_t target = m_target_picture.load();
    const int threads = BurstDecoder::threads_to_use();
    if (target < 0 || m_target_play_on.load() || threads == 0) return;

    // Every sample taken goes back to the queue, whatever happens here.
    std::deque<std::unique_ptr<MediaSample>> taken;
    struct GiveBack {
        c_ruza_media_transform* self;
        std::deque<std::unique_ptr<MediaSample>>* taken;
        ~GiveBack() {
            std::lock_guard<std::mutex> g(self->m_input_lock);
            while (!taken->empty()) {
                self->m_input_bytes += taken->back()->payload_size;
                self->m_input.push_front(std::move(taken->back()));
                taken->pop_back();
            }
            self->m_data_event.set();
        }
    } give_back{this, &taken};

    // A key picture as the target decodes as fast on one thread.
    std::unique_ptr<MediaSample> first = wait_for_sample();
    if (!first) return;
    const bool target_first = first->chunk_position >= target;
    taken.push_back(std::move(first));
    if (target_first) return;
    BurstDecoder burst;
    if (!burst.open(threads)) return;

    // The pictures are kept for back steps as the decoder gave them, without a copy: copying
    // here would hold back feeding the other threads.
    bool shown = false, damaged = false;
    auto sample_of = [&](int64_t position) -> const MediaSample* {
        for (const auto& s : taken)
            if (s->chunk_position == position) return s.get();
        return nullptr;
    };
    auto take_pictures = [&] {
        BurstDecoder::Picture p;
        while (!m_stop.load() && burst.receive(&p)) {
            const MediaSample* sample = sample_of(p.tag);
            if (!sample || p.tag > target) continue;
            // Damage is concealed differently on several threads: from here on, the pictures
            // would not be those that playing shows.
            if (p.concealed) {
                damaged = true;
                return;
            }
            FrameInfo info = describe(*sample);
            info.planes = p.planes;
            info.width = p.width;
            info.height = p.height;
            info.luma_stride = p.strides[0];
            info.chroma_stride = p.strides[1];
            if (sample->key_frame) m_kept.clear();
            m_kept.add_held(info, std::shared_ptr<const void>(std::move(p.frame)));
            if (p.tag == target) {
                m_step_mode = 0;
                m_step_target = -1;
                if (m_global_ts) m_global_ts->store(info.timestamp);
                present(info);
                shown = true;
            }
        }
    };

    for (bool first_sample = true; !m_stop.load() && taken.size() < kMostBurstSamples;
         first_sample = false) {
        if (!first_sample) {
            std::unique_ptr<MediaSample> sample = wait_for_sample();
            if (!sample) return;
            taken.push_back(std::move(sample));
        }
        const MediaSample& sample = *taken.back();
        const int64_t position = sample.chunk_position;
        if (sample.payload && sample.payload_size > 0 && sample.payload_size <= kInputBufferSize)
            burst.send(sample.payload.data(), static_cast<int32_t>(sample.payload_size), position);
        take_pictures();
        if (damaged || shown || position >= target) break;
    }
    if (m_stop.load()) return;
    if (!damaged && !shown) {
        burst.finish();
        take_pictures();
    }
    if (damaged) {
        m_kept.clear();  // the playing decoder keeps the group as it shows it
        return;
    }
    // Without the target (damaged, not in the stream), the playing decoder shows what it can.
    if (!shown) return;

    m_catch_up_to = target;
}

}  // namespace kov
