#include "engine/audio_play.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kov {

// The byte arrives inverted. The low four bits, shifted and biased by 132, are scaled by the three
// exponent bits, then the bias comes off again. 0xFF gives 132 - 132 = 0; 0x80 gives (252 << 7) -
// 132 = 32124, and 0x00 the same value negative.
int16_t mulaw_to_linear(uint8_t b) {
    const int u = static_cast<uint8_t>(~b);
    int t = ((u & 0x0F) << 3) + 132;
    t <<= (u >> 4) & 7;
    return static_cast<int16_t>((u & 0x80) ? 132 - t : t - 132);
}

// With 2560 bytes still ahead of the play cursor the lead is 160 ms, so an item timestamp of 10000
// gives a clock of 9840.
int64_t audio_clock_from(int64_t item_timestamp, uint32_t bytes_ahead) {
    // The lead of the written sound over the play cursor is taken in single precision; the
    // subtraction keeps the timestamp exact (large record timestamps do not fit a float).
    const float lead_ms = static_cast<float>(bytes_ahead) * 1000.0f /
                          static_cast<float>(CAudioPlay::kBytesPerSecond);
    return static_cast<int64_t>(static_cast<double>(item_timestamp) - static_cast<double>(lead_ms));
}

CAudioPlay::CAudioPlay(void* window, Clock* clock) : window_(window), clock_(clock) {}

CAudioPlay::~CAudioPlay() { release(); }

namespace {
std::atomic<uint64_t> g_devices_opened{0};
}  // namespace

uint64_t CAudioPlay::devices_opened() { return g_devices_opened.load(); }

bool CAudioPlay::open() { return open_device(SoundDevice::System); }

bool CAudioPlay::open_device(SoundDevice device) {
    std::lock_guard<std::recursive_mutex> control(control_lock_);
    closing_.store(1);
    release();
    closing_.store(0);

    // window_ would own the device's focus; an SDL output needs none.
    (void)window_;
    auto buffer = std::make_unique<SoundBuffer>();
    int error = 0;
    if (!buffer->open(kBufferSize, SoundBuffer::Format{}, device, &error)) {
        error_.store(error);
        return false;
    }
    std::lock_guard<std::mutex> core(core_lock_);
    buffer->set_play_position(0);
    last_play_cursor_ = 0;
    write_cursor_ = 0;
    buffer_ = std::move(buffer);
    reset_timeline_locked();
    write_at_cursor_locked(nullptr, kRefillThreshold);
    state_.store(kCreated);
    buffer_->set_volume(saved_volume_.load());
    error_.store(0);
    g_devices_opened.fetch_add(1);
    return true;
}

bool CAudioPlay::start() {
    std::lock_guard<std::recursive_mutex> control(control_lock_);
    {
        std::lock_guard<std::mutex> core(core_lock_);
        if (!buffer_ || !audible_.load()) return false;
        buffer_->play();
        state_.store(kPlaying);
    }
    // A second start while the timer runs only plays the buffer again. The callback holds a plain
    // this, which is why the destructor goes through release to stop the timer first.
    if (!timer_.running()) timer_.start(kPeriodMs, [this] { feed_once(); });
    return true;
}

void CAudioPlay::stop() {
    std::lock_guard<std::recursive_mutex> control(control_lock_);
    // Nothing is rewound unless playing. The queue survives a stop; stop_and_clear also empties
    // it.
    if (state_.load() != kPlaying) return;
    timer_.stop();  // waits for a feed in progress; never under the core lock
    std::lock_guard<std::mutex> core(core_lock_);
    stop_locked();
}

void CAudioPlay::stop_locked() {
    if (buffer_) {
        // Stopped first, so that a device callback cannot move the cursor off 0 again.
        buffer_->stop();
        buffer_->set_play_position(0);
        last_play_cursor_ = 0;
        // The whole ring is blanked, since a looping buffer would otherwise repeat up to four
        // seconds of old sound on the next play.
        buffer_->write_silence(0, buffer_->size());
    }
    write_cursor_ = 0;
    reset_timeline_locked();
    underrun_.store(false);
    state_.store(kCreated);
}

void CAudioPlay::stop_and_clear() {
    std::lock_guard<std::recursive_mutex> control(control_lock_);
    stop();
    std::lock_guard<std::mutex> core(core_lock_);
    clear_queue();
}

void CAudioPlay::release() {
    std::lock_guard<std::recursive_mutex> control(control_lock_);
    stop();
    timer_.stop();
    std::lock_guard<std::mutex> core(core_lock_);
    clear_queue();
    buffer_.reset();
    reset_timeline_locked();
    write_cursor_ = 0;
    last_play_cursor_ = 0;
    // The next open begins audible even if this device was muted, and takes its volume from
    // saved_volume_, which is kept.
    audible_.store(true);
    state_.store(kNoDevice);
}

void CAudioPlay::mute() {
    std::lock_guard<std::mutex> core(core_lock_);
    // A repeated mute must stop here: it would save the minimum volume over the real one, and
    // unmuting would stay silent.
    if (!audible_.load() || !buffer_) return;
    int32_t volume = SoundBuffer::kMinVolume;
    if (!buffer_->get_volume(&volume)) volume = SoundBuffer::kMinVolume;
    saved_volume_.store(volume);
    buffer_->set_volume(SoundBuffer::kMinVolume);
    audible_.store(false);
    if (sound_clock_) sound_clock_->hold();
}

// Works only on a muted, open buffer. The ring restarts at 0 with fresh silence ahead, and the
// volume comes back last, once cursors and timeline agree again.
void CAudioPlay::prime_and_unmute() {
    std::lock_guard<std::mutex> core(core_lock_);
    if (audible_.load() || !buffer_) return;
    buffer_->set_play_position(0);
    last_play_cursor_ = 0;
    write_cursor_ = 0;
    reset_timeline_locked();
    write_at_cursor_locked(nullptr, kRefillThreshold);
    audible_.store(true);
    buffer_->set_volume(saved_volume_.load());
}

void CAudioPlay::reset() {
    std::lock_guard<std::mutex> q(queue_lock_);
    queue_.clear();
    held_.clear();
}

void CAudioPlay::clear_queue() {
    std::lock_guard<std::mutex> q(queue_lock_);
    queue_.clear();
}

// Switching modes moves nothing between the lists: pieces held while not live are not queued
// afterwards.
void CAudioPlay::set_live(bool live) {
    std::lock_guard<std::recursive_mutex> guard(live_lock_);
    live_.store(live);
}

bool CAudioPlay::queue_piece(uint32_t bytes, int32_t volume, const uint8_t* data, int64_t timestamp) {
    if (closing_.load() || !data || bytes == 0) return false;
    std::lock_guard<std::recursive_mutex> live(live_lock_);
    std::lock_guard<std::mutex> core(core_lock_);
    if (!buffer_) return false;
    // A muted buffer stays at -10000; the volume then waits to be restored on unmute.
    if (audible_.load())
        buffer_->set_volume(volume);
    else
        saved_volume_.store(std::clamp(volume, SoundBuffer::kMinVolume, SoundBuffer::kMaxVolume));

    std::lock_guard<std::mutex> q(queue_lock_);
    if (live_.load()) {
        Item item;
        item.pcm.resize(bytes);
        // Each input byte becomes one 16-bit sample, so a piece of 320 bytes takes 640 in the ring
        // and lasts 40 ms.
        for (uint32_t i = 0; i < bytes; ++i) item.pcm[i] = mulaw_to_linear(data[i]);
        item.timestamp = timestamp;
        queue_.push_back(std::move(item));
    } else {
        // Held pieces stay undecoded and lose their timestamp; past three, the oldest is dropped.
        held_.emplace_back(data, data + bytes);
        while (held_.size() > kMaxHeldPieces) held_.pop_front();
    }
    return true;
}

// Advances the wrapping cursor and the non-wrapping total together, then records the bytes as a
// span. Adjacent silence merges, as does sound that carries on exactly: after 640 bytes at
// timestamp 1000, a write at 1040 extends the span, while one at 1050 opens a new one.
void CAudioPlay::write_at_cursor_locked(const void* data, uint32_t bytes, int64_t timestamp) {
    buffer_->write(write_cursor_, data, bytes);
    write_cursor_ = static_cast<uint32_t>((uint64_t{write_cursor_} + bytes) % kBufferSize);
    if (!data) timestamp = -1;
    const uint64_t begin = written_total_;
    written_total_ += bytes;
    if (!spans_.empty()) {
        Span& last = spans_.back();
        const bool both_silent = last.timestamp < 0 && timestamp < 0;
        const bool continues = last.timestamp >= 0 && timestamp >= 0 &&
                               last.timestamp + int64_t(last.end - last.begin) * 1000 /
                                                    kBytesPerSecond == timestamp;
        if (both_silent || continues) {
            last.end = written_total_;
            return;
        }
    }
    spans_.push_back({begin, written_total_, timestamp});
}

// Callers also zero write_cursor_, because report_sound_clock_locked relates the total to the
// cursor.
void CAudioPlay::reset_timeline_locked() {
    spans_.clear();
    written_total_ = 0;
    if (sound_clock_) sound_clock_->reset();
}

void CAudioPlay::report_sound_clock_locked() {
    if (!sound_clock_) return;
    uint32_t play = 0;
    SoundClock::time_point at;
    if (!audible_.load() || state_.load() != kPlaying || !buffer_->is_playing() ||
        !buffer_->get_played_position(&play, &at)) {
        sound_clock_->hold();
        return;
    }
    // Bytes written but not yet played. With write cursor and total at 5120 and play at 3840, the
    // lead is 1280 and byte 3840 is playing. If its span began at 2560 with timestamp 1000, the
    // clock reports 1080, valid until the span's end at 1160.
    const uint32_t lead = (write_cursor_ + kBufferSize - play) % kBufferSize;
    if (lead > written_total_) {
        sound_clock_->hold();
        return;
    }
    const uint64_t played = written_total_ - lead;
    while (!spans_.empty() && spans_.front().end <= played) spans_.pop_front();
    if (spans_.empty() || spans_.front().begin > played || spans_.front().timestamp < 0) {
        sound_clock_->hold();  // silence plays: nothing to hold the pictures to
        return;
    }
    const Span& s = spans_.front();
    const int64_t bytes_per_ms = kBytesPerSecond / 1000;
    const int64_t now_ts = s.timestamp + int64_t(played - s.begin) / bytes_per_ms;
    const int64_t until = s.timestamp + int64_t(s.end - s.begin) / bytes_per_ms;
    sound_clock_->report(now_ts, at, until);
}

void CAudioPlay::update_clock(int64_t timestamp) {
    if (!audible_.load() || !clock_ || clock_->load() == 0) return;
    uint32_t ahead = (write_cursor_ + kBufferSize - last_play_cursor_) % kBufferSize;
    // SDL's cursor is the end of the sound its last callback took, which is heard only when
    // that piece has played (up to 16 ms later): the clock counts the sound being heard.
    uint32_t position = 0;
    SoundClock::time_point at;
    const auto now = std::chrono::steady_clock::now();
    if (buffer_->get_played_position(&position, &at) && position == last_play_cursor_ && at > now) {
        const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(at - now).count();
        const int64_t unheard = std::min<int64_t>(us * kBytesPerSecond / 1000000, kBufferSize / 4);
        ahead = uint32_t(std::min<int64_t>(int64_t(ahead) + (unheard & ~int64_t(1)), kBufferSize - 2));
    }
    clock_->store(audio_clock_from(timestamp, ahead));
}

void CAudioPlay::feed_once() {
    std::lock_guard<std::mutex> core(core_lock_);
    if (!buffer_) return;
    uint32_t play = 0;
    if (!buffer_->get_play_cursor(&play)) return;
    const uint32_t moved = (play + kBufferSize - last_play_cursor_) % kBufferSize;
    // The shorter way round the ring, so wrapping is no jump: from 63000 to 1000 is 2000 bytes,
    // and so is the way back.
    const uint32_t jump = std::min(moved, kBufferSize - moved);
    // A jump means the cursors no longer describe the buffer: sit this period out, and take the
    // new cursor as the base so that the next period feeds again.
    last_play_cursor_ = play;
    if (jump > kMaxCursorJump) return;

    // Equal cursors count as a full ring, not an empty one.
    const uint32_t free_space = (play + kBufferSize - write_cursor_) % kBufferSize;
    const uint32_t buffered = kBufferSize - free_space;
    // Holding back one percent keeps the write cursor from catching up with the play cursor. 61440
    // free bytes allow 60825, made even below so that no sample is split.
    const uint32_t writable = static_cast<uint32_t>(free_space * 0.99);

    uint32_t budget = writable - writable % 2;
    uint32_t written = 0;
    bool empty;
    {
        std::lock_guard<std::mutex> q(queue_lock_);
        while (budget > 0 && !queue_.empty()) {
            Item& item = queue_.front();
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(budget, item.remaining()));
            // An item may be spread over several feeds; the bytes already read shift the timestamp
            // of the rest.
            const int64_t ts = item.timestamp + int64_t(item.read) * 1000 / kBytesPerSecond;
            write_at_cursor_locked(reinterpret_cast<const uint8_t*>(item.pcm.data()) + item.read,
                                   n, ts);
            item.read += n;
            budget -= n;
            written += n;
            if (item.remaining() == 0) {
                // The timestamp at the write cursor is the item's end, not its start.
                const int64_t end = item.timestamp + int64_t(item.pcm.size() * 2) * 1000 /
                                                         kBytesPerSecond;
                queue_.pop_front();
                update_clock(end);
            }
        }
        empty = queue_.empty();
    }
    if (written > 0) underrun_.store(false);
    // Silence keeps the buffer from playing old sound again when the data runs out. It follows
    // this period's data and stays within the space the data left.
    if (empty && buffered + written <= kRefillThreshold) {
        // Silence takes only what the data left of the budget, at most 2560 bytes a period, so
        // sound arriving later is not delayed by a long gap.
        const uint32_t silence = std::min(budget, kRefillThreshold);
        if (silence > 0) {
            write_at_cursor_locked(nullptr, silence);
            underrun_.store(true);
        }
    }
    report_sound_clock_locked();
}

uint32_t CAudioPlay::write_cursor() const {
    std::lock_guard<std::mutex> core(core_lock_);
    return write_cursor_;
}

uint32_t CAudioPlay::last_play_cursor() const {
    std::lock_guard<std::mutex> core(core_lock_);
    return last_play_cursor_;
}

size_t CAudioPlay::queued_items() const {
    std::lock_guard<std::mutex> q(queue_lock_);
    return queue_.size();
}

// Counts decoded bytes not yet in the ring, two for each µ-law byte received.
size_t CAudioPlay::queued_bytes() const {
    std::lock_guard<std::mutex> q(queue_lock_);
    size_t n = 0;
    for (const Item& item : queue_) n += item.remaining();
    return n;
}

size_t CAudioPlay::held_pieces() const {
    std::lock_guard<std::mutex> q(queue_lock_);
    return held_.size();
}

}  // namespace kov
