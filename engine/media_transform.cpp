#include "engine/media_transform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/ffmpeg_wrapper.h"
#include "platform/ms_clock.h"

namespace kov {

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Backward display moves the clock to a picture this far ahead of it.
constexpr int64_t kBackwardLeadMs = 240;

}  // namespace

int64_t frame_budget(int32_t frame_rate, uint32_t t0, uint32_t t1) {
    if (frame_rate <= 0) return 0;
    return 1000 / frame_rate - static_cast<int64_t>(static_cast<uint32_t>(t1 - t0));
}

PacingPlan forward_pacing(int32_t speed, int32_t frame_rate, bool audio_clock) {
    PacingPlan plan;
    if (frame_rate <= 0 || speed == 0) return plan;
    if (speed == 1 && audio_clock) {
        plan.kind = PacingPlan::ClockWait;
    } else {
        plan.kind = PacingPlan::Deadline;
        plan.frame_ms = speed > 0 ? 1000.0 / frame_rate / speed
                                  : 1000.0 / frame_rate * -static_cast<double>(speed);
    }
    return plan;
}

c_ruza_media_transform::c_ruza_media_transform() {
    m_run_event.set();
    m_data_event.reset();
}

c_ruza_media_transform::~c_ruza_media_transform() {
    stop(true);
    flush();
}

void c_ruza_media_transform::set_render_callback(RenderCallback callback, void* context) {
    m_callback = callback;
    m_callback_context = context;
}

void c_ruza_media_transform::set_codec_factory(CodecFactory factory) {
    m_codec_factory = std::move(factory);
}

void c_ruza_media_transform::start(Clock* clock, std::atomic<uint8_t>* clock_started,
                                   std::atomic<PlayState>* state,
                                   std::atomic<uint8_t>* enable_audio) {
    m_waiting = 0;
    m_waited_timestamp = -1;
    if (m_decode_thread.joinable()) return;
    m_parked_at = -1;
    // Going to a picture keeps the one shown until the target's sample arrives (see push), so
    // that the position does not pass through the key picture the run decodes from.
    const int64_t going_to = std::max(m_target_picture.load(), m_kept_target.load());
    if (going_to < 0) {
        set_shown(ShownFrame{});
    } else {
        std::lock_guard<std::mutex> g(m_shown_lock);
        m_shown.chunk_position = going_to;
    }
    m_global_ts = clock;
    m_clock_started = clock_started;
    m_state = state;
    m_enable_audio = enable_audio;
    m_stop = 0;
    m_run_flag = 1;
    m_data_event.reset();
    m_have_deadline = false;
    m_have_clock_paced = false;
    m_input_ended = false;
    m_dropped = 0;
    m_sound_offset = 0;
    m_due_info_position = -1;
    if (state && state->load() == PlayState::Backward) {
        m_fill_index = 0;
        m_display_index = 0;
        m_backward[0].ready = 0;
        m_backward[1].ready = 0;
    }
    m_decode_thread = std::thread(&c_ruza_media_transform::do_decode, this);
}

void c_ruza_media_transform::stop(bool flush_queues) {
    if (m_stop.load()) return;
    m_stop = 1;
    // Wake both threads wherever they sleep: on an empty queue, paused, or between polls; and
    // a reader waiting for room.
    m_data_event.set();
    m_run_event.set();
    {
        std::lock_guard<std::mutex> g(m_input_lock);
        m_room.notify_all();
    }
    if (m_decode_thread.joinable()) m_decode_thread.join();
    if (m_display_thread.joinable()) m_display_thread.join();
    if (flush_queues) flush();
    m_clock_started = nullptr;
}

void c_ruza_media_transform::push(std::unique_ptr<MediaSample> sample) {
    if (!sample) return;
    {
        // Until a picture is shown, the position queries report where reading restarted.
        std::lock_guard<std::mutex> g(m_shown_lock);
        const int64_t target = m_target_picture.load();
        const bool unset = m_shown.chunk_position == -1 && m_shown.info_position == -1 &&
                           m_shown.timestamp == 0;
        if (target >= 0 ? sample->chunk_position == target : unset) {
            m_shown.chunk_position = sample->chunk_position;
            m_shown.info_position = sample->info_position;
            m_shown.info_position_copy = sample->info_position_copy;
            m_shown.position_offset = sample->position_offset;
            m_shown.timestamp = sample->timestamp;
            m_shown.time_offset = sample->time_offset;
            m_shown.extra_hour = sample->extra_hour;
            m_shown.record = sample->record;
        }
    }
    std::lock_guard<std::mutex> g(m_input_lock);
    m_input_bytes += sample->payload_size;
    m_input.push_back(std::move(sample));
    m_data_event.set();
}

void c_ruza_media_transform::flush() {
    {
        std::lock_guard<std::mutex> g(m_input_lock);
        m_input.clear();
        m_input_bytes = 0;
        m_room.notify_all();
    }
    clear_backward_queues();
}

std::unique_ptr<MediaSample> c_ruza_media_transform::take_first_locked() {
    std::unique_ptr<MediaSample> sample = std::move(m_input.front());
    m_input.pop_front();
    m_input_bytes -= sample->payload_size;
    if (m_room_samples >= 0 && m_input.size() <= size_t(m_room_samples) &&
        m_input_bytes <= m_room_bytes)
        m_room.notify_all();
    return sample;
}

bool c_ruza_media_transform::wait_for_room(int32_t samples, int64_t bytes, int timeout_ms,
                                           const std::atomic<bool>* give_up) {
    std::unique_lock<std::mutex> l(m_input_lock);
    auto room = [&] {
        return m_input.size() <= size_t(std::max(samples, 0)) && m_input_bytes <= bytes;
    };
    if (room()) return true;
    // One reader at a time waits (the source's read thread). A stop wakes it once; stopped
    // already, it waits out the time, so that a loop around this call does not spin.
    m_room_samples = std::max(samples, 0);
    m_room_bytes = bytes;
    const bool stopped = m_stop.load() != 0;
    m_room.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] {
        return room() || (!stopped && m_stop.load()) || (give_up && give_up->load());
    });
    m_room_samples = -1;
    return room();
}

void c_ruza_media_transform::wake_reader() {
    std::lock_guard<std::mutex> g(m_input_lock);
    m_room.notify_all();
}

void c_ruza_media_transform::clear_backward_queues() {
    for (auto& q : m_backward) {
        std::lock_guard<std::mutex> g(q.lock);
        q.pictures.clear();
    }
}

void c_ruza_media_transform::set_shown(const ShownFrame& f) {
    std::lock_guard<std::mutex> g(m_shown_lock);
    m_shown = f;
}

int64_t c_ruza_media_transform::get_shown_info_position() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.info_position;
}
int64_t c_ruza_media_transform::get_shown_chunk_position() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.chunk_position;
}
int64_t c_ruza_media_transform::get_shown_info_position_copy() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.info_position_copy;
}
int64_t c_ruza_media_transform::get_shown_position_offset() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.position_offset;
}
int64_t c_ruza_media_transform::get_shown_timestamp() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.timestamp;
}
uint32_t c_ruza_media_transform::get_shown_record() {
    std::lock_guard<std::mutex> g(m_shown_lock);
    return m_shown.record;
}
void c_ruza_media_transform::get_shown_time_adjustment(int32_t* time_offset, int32_t* extra_hour) {
    std::lock_guard<std::mutex> g(m_shown_lock);
    if (time_offset) *time_offset = m_shown.time_offset;
    if (extra_hour) *extra_hour = m_shown.extra_hour;
}

int32_t c_ruza_media_transform::get_queue_length() {
    std::lock_guard<std::mutex> g(m_input_lock);
    return static_cast<int32_t>(m_input.size());
}

int64_t c_ruza_media_transform::get_queued_bytes() {
    std::lock_guard<std::mutex> g(m_input_lock);
    return m_input_bytes;
}

void c_ruza_media_transform::set_run(bool run) {
    m_run_flag = run ? 1 : 0;
    if (run) {
        m_have_deadline = false;
        m_have_clock_paced = false;
        m_run_event.set();
    } else {
        m_run_event.reset();
    }
}

void c_ruza_media_transform::set_step(bool on, int64_t target) {
    m_step_target = target;
    m_step_mode = on ? 1 : 0;
}

void c_ruza_media_transform::set_target_picture(int64_t chunk_position, bool play_on) {
    m_kept_target = -1;
    m_target_play_on = play_on;
    m_target_picture = chunk_position;
}

bool c_ruza_media_transform::show_kept_picture(int64_t chunk_position) {
    if (chunk_position < 0 || !m_kept.contains(chunk_position)) return false;
    m_target_picture = -1;
    m_kept_target = chunk_position;
    return true;
}

void c_ruza_media_transform::end_of_input() {
    std::lock_guard<std::mutex> g(m_input_lock);
    m_input_ended = true;
    m_data_event.set();
}

void c_ruza_media_transform::set_speed(int32_t speed) {
    m_speed = speed;
    m_have_deadline = false;
    m_have_clock_paced = false;
}

uint8_t c_ruza_media_transform::get_flag() { return m_flag.load(); }
void c_ruza_media_transform::set_flag(uint8_t value) { m_flag = value; }

int64_t c_ruza_media_transform::peek_next_timestamp() {
    std::lock_guard<std::mutex> g(m_input_lock);
    return m_input.empty() ? -1 : m_input.front()->timestamp;
}

bool c_ruza_media_transform::is_waiting() { return m_waiting.load() != 0; }
int64_t c_ruza_media_transform::get_waited_timestamp() {
    return m_waiting.load() ? m_waited_timestamp.load() : -1;
}

// ---------------------------------------------------------------------------------------------
// Decode thread

FrameInfo c_ruza_media_transform::describe(const MediaSample& sample) {
    FrameInfo info;
    info.channel = sample.channel;
    info.picture_count = 1;
    info.date_time = sample.date_time;
    std::memcpy(info.text, sample.text, sizeof info.text);
    info.time_offset = sample.time_offset;
    info.extra_hour = sample.extra_hour;
    info.frame_rate = sample.frame_rate;
    info.chunk_position = sample.chunk_position;
    info.info_position = sample.info_position;
    info.info_position_copy = sample.info_position_copy;
    info.timestamp = sample.timestamp;
    info.position_offset = sample.position_offset;
    info.gsensor_x = sample.gsensor_x;
    info.gsensor_y = sample.gsensor_y;
    info.gsensor_z = sample.gsensor_z;
    info.speed = sample.speed;
    info.latitude = sample.latitude;
    info.longitude = sample.longitude;
    info.status = sample.status;
    info.record = sample.record;
    return info;
}

void c_ruza_media_transform::do_decode() {
    const bool backward = m_state && m_state->load() == PlayState::Backward;
    // A back step onto a kept copy shows it before anything is made for decoding: the decoder
    // and its input buffer are needed only once the run goes on from there, and a run of back
    // steps (each a new run) needs them never.
    if (!backward) present_kept_picture();
    if (m_stop.load()) return;

    AlignedBuffer input(kInputBufferSize);
    std::unique_ptr<I_A_Codec> codec;
    {
        std::lock_guard<std::mutex> g(codec_lock());
        codec = m_codec_factory ? m_codec_factory() : std::make_unique<CFFMpegWrapper>();
        if (codec) codec->open_codec(false);
    }

    int picture_counter = 0;
    bool key_flag = false;
    bool first_group = false;
    m_catch_up_to = -1;
    if (!backward && !m_codec_factory) {
        const auto* ffmpeg = dynamic_cast<const CFFMpegWrapper*>(codec.get());
        if (ffmpeg && ffmpeg->is_open() && !ffmpeg->on_hardware()) burst_to_target();
    }

    while (!m_stop.load()) {
        std::unique_ptr<MediaSample> sample;
        {
            std::unique_lock<std::mutex> l(m_input_lock);
            if (m_input.empty()) {
                if (backward && m_input_ended.exchange(false)) {
                    l.unlock();
                    if (first_group) close_backward_group();
                    continue;
                }
                m_data_event.reset();
                l.unlock();
                // A stop that set the event just before the reset is seen here.
                if (!m_stop.load()) m_data_event.wait();
                continue;
            }
            sample = take_first_locked();
        }
        if (!key_flag) key_flag = sample->key_frame != 0;
        m_sample_key = sample->key_frame != 0;
        // A payload that does not fit the input buffer is dropped undecoded.
        if (!input || !codec || !sample->payload || sample->payload_size > kInputBufferSize)
            continue;
        std::memcpy(input.data(), sample->payload.data(), sample->payload_size);
        std::memset(input.data() + sample->payload_size, 0, AlignedBuffer::kSpare);

        const uint8_t* data = input.data();
        int32_t remaining = static_cast<int32_t>(sample->payload_size);
        bool presented = false;
        while (remaining >= 4 && !m_stop.load()) {
            DecodeCall call;
            call.data = data;
            call.size = remaining;
            const bool ok = codec->decode_frame(&call);
            if (ok && call.got_picture) {
                // Warm-up: the first sample of a run goes through the decoder three times and
                // only its third picture is used.
                if (picture_counter < 2) {
                    ++picture_counter;
                    continue;
                }
                const uint8_t* planes[3] = {call.planes[0], call.planes[1], call.planes[2]};
                FrameInfo info = describe(*sample);
                info.planes = planes;
                info.width = call.width;
                info.height = call.height;
                info.luma_stride = call.strides[0];
                info.chroma_stride = call.strides[1];

                if (backward) {
                    buffer_backward(info, &key_flag, &first_group);
                } else if (!handle_target_picture(info)) {
                    anchor_clock(*sample, info.timestamp);
                    if (m_callback && !m_stop.load()) present_forward(info);
                }
                m_run_event.wait();
                m_parked_at = -1;
                presented = true;
            }
            if (call.consumed <= 0) break;
            data += call.consumed;
            remaining -= call.consumed;
            if (presented && m_speed.load() > 1) break;
        }
    }

    input.reset();
    std::lock_guard<std::mutex> g(codec_lock());
    if (codec) codec->close_codec();
    codec.reset();
}

void c_ruza_media_transform::anchor_clock(const MediaSample& sample, int64_t timestamp) {
    if (!m_global_ts) return;
    const bool started = m_clock_started && m_clock_started->load() != 0;
    if (!started || m_global_ts->load() == 0 || sample.clock_reset == 1) {
        m_global_ts->store(timestamp);
        if (m_clock_started) m_clock_started->store(1);
    }
}

void c_ruza_media_transform::pause_after_step() {
    m_run_event.reset();
    // stop() sets the run event to wake this thread; if it did so just before the reset, the
    // thread would wait for it forever.
    if (m_stop.load()) m_run_event.set();
}

void c_ruza_media_transform::present(const FrameInfo& info) {
    // A picture cut off by a stop (while it waited for the clock) is not shown: resuming goes
    // on from the one before it.
    if (m_stop.load()) return;
    ShownFrame f;
    f.chunk_position = info.chunk_position;
    f.info_position = info.info_position;
    f.info_position_copy = info.info_position_copy;
    f.position_offset = info.position_offset;
    f.timestamp = info.timestamp;
    f.time_offset = info.time_offset;
    f.extra_hour = info.extra_hour;
    f.record = info.record;
    set_shown(f);
    if (!m_stop.load() && m_callback) m_callback(info, m_callback_context);
}

void c_ruza_media_transform::keep_for_back_steps(const FrameInfo& info) {
    // One group at a time: its key picture starts it afresh.
    if (m_sample_key) m_kept.clear();
    m_kept.add(info);
}

bool c_ruza_media_transform::handle_target_picture(const FrameInfo& info) {
    const int64_t target = m_target_picture.load();
    if (target < 0) return false;
    const bool play_on = m_target_play_on.load();
    const bool caught_up = m_catch_up_to >= 0;
    if (info.chunk_position < target) {
        if (!play_on && !caught_up) keep_for_back_steps(info);
        return true;  // decoded, not shown
    }
    m_target_picture = -1;
    if (play_on) return false;  // the clock starts here: the dropped pictures did not anchor it
    if (caught_up) {
        // Shown and kept already: park here for the steps and play that follow.
        m_catch_up_to = -1;
        pause_after_step();
        m_step_mode = 0;
        m_step_target = -1;
        m_parked_at = info.chunk_position;
        return true;
    }
    keep_for_back_steps(info);
    pause_after_step();
    m_step_mode = 0;
    m_step_target = -1;
    if (m_global_ts) m_global_ts->store(info.timestamp);
    m_parked_at = info.chunk_position;
    present(info);
    return true;
}

void c_ruza_media_transform::present_kept_picture() {
    const int64_t position = m_kept_target.exchange(-1);
    const std::shared_ptr<const OwnedPicture> kept = position < 0 ? nullptr : m_kept.find(position);
    if (!kept) return;
    pause_after_step();
    m_step_mode = 0;
    m_step_target = -1;
    if (m_global_ts) m_global_ts->store(kept->info.timestamp);
    present(kept->info);
    m_run_event.wait();
}

void c_ruza_media_transform::present_forward(const FrameInfo& info) {
    if (m_step_mode.load()) {
        const int64_t target = m_step_target.load();
        if (target == -1 || info.timestamp >= target) {
            pause_after_step();
            m_step_mode = 0;
            m_step_target = -1;
            keep_for_back_steps(info);
            m_parked_at = info.chunk_position;
            present(info);
        }
        return;  // pictures below the target are decoded and dropped
    }
    const bool paced = m_state && m_state->load() == PlayState::Forward && info.frame_rate > 0;
    const bool audio_clock = m_enable_audio && m_enable_audio->load();
    const PacingPlan plan =
        paced ? forward_pacing(m_speed.load(), info.frame_rate, audio_clock) : PacingPlan{};
    if (plan.kind == PacingPlan::ClockWait) {
        // Shown when the sound gets there, but never more than a few per cent off the frame
        // rate from the picture before: a sound device that plays faster or slower than real
        // time (or a clock that jumps) cannot make the pictures race or crawl.
        m_have_deadline = false;
        using namespace std::chrono;
        const auto frame = duration_cast<PacingTime::duration>(
            duration<double, std::milli>(1000.0 / info.frame_rate));
        const bool bounded = m_have_clock_paced.load();
        const auto earliest = m_clock_paced_at + frame - frame * kClockRateTolerance / 1000;
        const auto latest = m_clock_paced_at + frame + frame * kClockRateTolerance / 1000;
        wait_for_clock(due_time(info), bounded ? &latest : nullptr);
        if (bounded) {
            while (running() && m_time->now() < earliest)
                m_time->sleep_for(std::min<PacingTime::duration>(earliest - m_time->now(),
                                                                  milliseconds(2)));
        }
        const auto now = m_time->now();
        // Late by more than two frames (a stall, a pause): a new start rather than a rush.
        m_clock_paced_at = bounded && now < latest + 2 * frame ? std::max(now, earliest) : now;
        m_have_clock_paced = true;
        present(info);
        return;
    }
    const auto t0 = m_time->now();
    present(info);
    if (plan.kind == PacingPlan::Deadline) pace_to_deadline(t0, plan.frame_ms);
    else m_have_deadline = false;
}

bool c_ruza_media_transform::sleep_budget(int64_t budget, int step) {
    for (int64_t left = budget; left > 0; left -= 10) {
        if (!running()) return false;
        pause_ms(step);
    }
    return running();
}

void c_ruza_media_transform::pace_to_deadline(PacingTime::time_point t0, double frame_ms) {
    using namespace std::chrono;
    const auto frame = duration_cast<PacingTime::duration>(duration<double, std::milli>(frame_ms));
    // A picture more than two frames late (a pause, a slow start) starts a new schedule rather
    // than rushing to catch up.
    if (!m_have_deadline.exchange(true) || m_next_deadline + 2 * frame < t0)
        m_next_deadline = t0 + frame;
    else
        m_next_deadline += frame;
    while (running()) {
        const auto left = m_next_deadline - m_time->now();
        if (left <= PacingTime::duration::zero()) break;
        m_time->sleep_for(std::min<PacingTime::duration>(left, milliseconds(10)));
    }
}

int64_t c_ruza_media_transform::due_time(const FrameInfo& info) {
    if (info.frame_rate <= 0) return info.timestamp;
    const double frame = 1000.0 / info.frame_rate;
    if (info.info_position == m_due_info_position) {
        ++m_due_index;
    } else {
        m_due_info_position = info.info_position;
        m_due_base = info.timestamp;
        m_due_index = 0;
    }
    const int64_t due = m_due_base + static_cast<int64_t>(frame * double(m_due_index) + 0.5);
    // Timestamps that do not follow the count (a damaged record, a dropped picture): their own.
    if (std::llabs(due - info.timestamp) > static_cast<int64_t>(frame)) {
        m_due_base = info.timestamp;
        m_due_index = 0;
        return info.timestamp;
    }
    return due;
}

void c_ruza_media_transform::wait_for_clock(int64_t timestamp, const PacingTime::time_point* latest) {
    if (!m_global_ts) return;
    m_waited_timestamp = timestamp;
    m_waiting = 1;
    while (!m_stop.load()) {
        int64_t sound = 0;
        const bool live = m_sound_clock && m_sound_clock->read(m_time->now(), &sound);
        // The sound is back on the pictures' timeline: the re-anchoring is no longer needed.
        if (live && m_sound_offset != 0 && timestamp <= sound + kAudioResyncMs) m_sound_offset = 0;
        const int64_t clock = live ? sound + m_sound_offset : m_global_ts->load();
        if (timestamp <= clock) break;
        // A sound that plays slower than real time does not hold the pictures back beyond
        // their rate's tolerance (a held sound, paused or run dry, still does).
        if (live && latest && m_time->now() >= *latest) break;
        if (timestamp > clock + kAudioResyncMs) {
            // At the picture itself: the pictures after it then go on at the sound's pace
            // without a pause.
            if (live) m_sound_offset = timestamp - sound;
            m_global_ts->store(timestamp);
            break;
        }
        PacingTime::duration nap = std::chrono::milliseconds(std::min<int64_t>(timestamp - clock, 2));
        if (live && latest) nap = std::min(nap, *latest - m_time->now());
        m_time->sleep_for(nap);
    }
    m_waiting = 0;
    m_waited_timestamp = -1;
}

// ---------------------------------------------------------------------------------------------
// Backward play: the decode thread fills one queue while the display thread shows the other.

void c_ruza_media_transform::close_backward_group() {
    int32_t fill = m_fill_index.load();
    m_backward[fill].ready = 1;
    fill ^= 1;
    m_fill_index = fill;
    // The other queue is still being shown: filling goes on once it has been.
    while (m_backward[fill].ready.load() && !m_stop.load()) pause_ms(2);
    if (!m_display_thread.joinable() && !m_stop.load())
        m_display_thread = std::thread(&c_ruza_media_transform::do_backward_display, this);
}

size_t c_ruza_media_transform::backward_bytes() {
    size_t bytes = 0;
    for (auto& q : m_backward) {
        std::lock_guard<std::mutex> g(q.lock);
        for (const auto& p : q.pictures) bytes += p->bytes();
    }
    return bytes;
}

void c_ruza_media_transform::buffer_backward(const FrameInfo& info, bool* key_flag,
                                             bool* first_group) {
    // A key picture after the first one starts the group before the one being filled: that
    // one is complete and goes to the display thread.
    if (*key_flag && *first_group) {
        close_backward_group();
        if (m_stop.load()) return;
        *key_flag = false;
    } else if (!*first_group) {
        *first_group = true;
        *key_flag = false;
    }

    auto entry = std::make_unique<OwnedPicture>();
    if (!entry->copy(info)) return;
    // Within the memory budget: wait while the display thread frees pictures; a group larger
    // than the budget loses its earliest pictures (shown last) instead.
    while (!m_stop.load() && backward_bytes() + entry->bytes() > kBackwardBudget) {
        BackwardQueue& shown = m_backward[m_fill_index.load() ^ 1];
        bool draining;
        {
            std::lock_guard<std::mutex> g(shown.lock);
            draining = shown.ready.load() && !shown.pictures.empty();
        }
        if (draining) {
            pause_ms(2);
            continue;
        }
        BackwardQueue& q = m_backward[m_fill_index.load()];
        std::lock_guard<std::mutex> g(q.lock);
        if (q.pictures.empty()) break;
        q.pictures.pop_back();
        ++m_dropped;
    }
    BackwardQueue& q = m_backward[m_fill_index.load()];
    std::lock_guard<std::mutex> g(q.lock);
    q.pictures.push_front(std::move(entry));
}

void c_ruza_media_transform::do_backward_display() {
    using namespace std::chrono;
    bool have_deadline = false;
    PacingTime::time_point deadline;
    while (!m_stop.load()) {
        const int32_t index = m_display_index.load();
        BackwardQueue& q = m_backward[index];
        if (!q.ready.load()) {
            pause_ms(2);
            continue;
        }
        size_t group = 0;
        {
            std::lock_guard<std::mutex> g(q.lock);
            group = q.pictures.size();
        }
        // Decoding that could not keep up leaves this group late: as many of its pictures as
        // frames were lost are left out, evenly, and the rest keep the chosen rate. A longer
        // wait (the start, a stall) is a new start instead.
        size_t skip = 0;
        size_t shown_in_group = 0;
        bool group_started = false;
        while (!m_stop.load()) {
            std::unique_ptr<OwnedPicture> entry;
            {
                std::lock_guard<std::mutex> g(q.lock);
                if (q.pictures.empty()) break;
                entry = std::move(q.pictures.front());
                q.pictures.pop_front();
            }
            const FrameInfo& info = entry->info;
            if (m_global_ts) {
                const bool started = m_clock_started && m_clock_started->load() != 0;
                if (!started || m_global_ts->load() == 0) {
                    m_global_ts->store(info.timestamp);
                    if (m_clock_started) m_clock_started->store(1);
                }
            }
            if (m_step_mode.load()) {
                const int64_t target = m_step_target.load();
                if (target == -1 || info.timestamp == target) {
                    pause_after_step();
                    m_step_mode = 0;
                    m_step_target = -1;
                    present(info);
                }
            } else {
                const int32_t speed = m_speed.load();
                const double frame_ms =
                    info.frame_rate > 0 ? (speed > 0 ? 1000.0 / info.frame_rate / speed
                                                     : 1000.0 / info.frame_rate * -speed)
                                        : 0.0;
                const auto frame =
                    duration_cast<PacingTime::duration>(duration<double, std::milli>(frame_ms));
                const auto now = m_time->now();
                if (!have_deadline || !m_have_deadline.exchange(true)) {
                    deadline = now;
                    have_deadline = true;
                }
                if (!group_started) {
                    group_started = true;
                    if (frame_ms > 0 && now > deadline && now - deadline < milliseconds(500)) {
                        const auto late = (now - deadline) / frame;
                        skip = std::min<size_t>(size_t(late), group > 2 ? group - 2 : 0);
                    }
                    if (now > deadline) deadline = now;
                }
                const size_t i = shown_in_group++;
                // The group's first and last pictures are always shown (the last may be the
                // record's first).
                if (skip > 0 && i > 0 && i + 1 < group &&
                    i * skip / (group - 1) > (i - 1) * skip / (group - 1)) {
                    ++m_dropped;
                    continue;
                }
                while (running() && m_time->now() < deadline)
                    m_time->sleep_for(std::min<PacingTime::duration>(deadline - m_time->now(),
                                                                      milliseconds(5)));
                present(info);
                deadline += frame;
            }
            if (m_global_ts) m_global_ts->store(info.timestamp);
            m_run_event.wait();
        }
        if (m_stop.load()) break;
        q.ready = 0;
        m_display_index = index ^ 1;
    }
}

}  // namespace kov
