/*
 * Turns the bytes of a record into dates, chunk headers and GPS values, and steps through its
 * chunks in file order. The chunk decoders work on a caller's buffer and test nothing but the
 * magic, so the caller must have checked that enough bytes are there. ChunkWalker::next() does
 * that check, picks the decoder by the magic and leaves the file where the walk goes on: the file
 * position is the walk's own cursor. Between next() and read_payload() a payload is pending, and
 * comparing its offset with the file position tells whether the caller has moved the file
 * meanwhile.
 */
#include "engine/record_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/file_io.h"

namespace kov {

// ---- packed date-time -----------------------------------------------------------------------

PackedDateTime pack_date_time(uint8_t year_since_2000, uint8_t month, uint8_t day, uint8_t hour,
                              uint8_t minute, uint8_t second, uint16_t milliseconds) {
    // Each field is widened before its shift, because a uint8_t promotes only to int and a shift
    // by 32 or more would be undefined. 2024-03-05 gives 0x180305 as the top three bytes.
    const uint64_t v = uint64_t(year_since_2000) << 56 | uint64_t(month) << 48 |
                       uint64_t(day) << 40 | uint64_t(hour) << 32 | uint64_t(minute) << 24 |
                       uint64_t(second) << 16 | uint64_t(milliseconds);
    return static_cast<PackedDateTime>(v);
}

namespace {

bool is_leap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1..12, since it indexes the table as month - 1.
unsigned month_length(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

void packed_to_calendar(PackedDateTime packed, CalendarTime* out) {
    *out = CalendarTime{};
    if (packed == 0) return;
    const uint64_t v = static_cast<uint64_t>(packed);
    unsigned ms = unsigned(v & 0xFFFF);
    unsigned second = unsigned(v >> 16 & 0xFF);
    unsigned minute = unsigned(v >> 24 & 0xFF);
    unsigned hour = unsigned(v >> 32 & 0xFF);
    unsigned day = unsigned(v >> 40 & 0xFF);
    unsigned month = unsigned(v >> 48 & 0xFF);
    unsigned year = unsigned(v >> 56 & 0xFF) + 2000;
    // Captures by reference, so one lambda stores either the raw fields or the carried ones,
    // depending on when it is called.
    auto store = [&] {
        out->year = uint16_t(year);
        out->month = uint16_t(month);
        out->day_of_week = 0;
        out->day = uint16_t(day);
        out->hour = uint16_t(hour);
        out->minute = uint16_t(minute);
        out->second = uint16_t(second);
        out->milliseconds = uint16_t(ms);
    };
    if (month == 0 || month > 12) {
        store();
        return;
    }
    // Carries run from the smallest unit up, and each quotient is added before the remainder
    // replaces the field. 2023-12-31 23:59:59 with 1500 ms becomes second 60, minute 60, hour 24,
    // day 32, and then 2024-01-01 00:00:00 with 500 ms.
    second += ms / 1000;
    ms %= 1000;
    minute += second / 60;
    second %= 60;
    hour += minute / 60;
    minute %= 60;
    // Even with every field at its maximum only 10 days come in here (259 / 24), so the day is at
    // most 265 and the loop ends within a year. A day of 0 passes through as 0.
    day += hour / 24;
    hour %= 24;
    // Month stays within 1..12 here, so the length lookup is always valid.
    while (day > month_length(year, month)) {
        day -= month_length(year, month);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    store();
}

// ---- chunks ---------------------------------------------------------------------------------

CalendarTime InfoChunk::time() const {
    // The bytes are taken as they are, with no carry: a second of 75 stays 75 here, while
    // packed_to_calendar would turn it into a minute and 15 seconds.
    CalendarTime t;
    t.year = uint16_t(date[0] + 2000);
    t.month = date[1];
    t.day_of_week = 0;
    t.day = date[2];
    t.hour = date[3];
    t.minute = date[4];
    t.second = date[5];
    t.milliseconds = date[6];
    return t;
}

PackedDateTime InfoChunk::packed() const {
    // date[6] is left out, so chunks that differ only in that byte pack to the same value.
    return pack_date_time(date[0], date[1], date[2], date[3], date[4], date[5]);
}

bool parse_info_chunk(const uint8_t* p, InfoChunk* out) {
    if (read_le32(p) != kInfoMagic) return false;
    out->picture_size_flag = p[12];
    out->highest_frame_index = p[13];
    out->frame_rate = p[14];
    std::memcpy(out->date, p + 16, sizeof out->date);
    out->timestamp = read_le32(p + 28);
    const char* text = reinterpret_cast<const char*>(p + 32);
    // A text that fills all 85 bytes has no zero byte, so the length is bounded; 32 + 85 = 117
    // keeps the status byte out of the text.
    out->gps_text.assign(text, strnlen(text, kGpsTextSize));
    out->status = p[117];
    return true;
}

bool parse_video_header(const uint8_t* p, VideoChunkHeader* out) {
    const uint32_t magic = read_le32(p);
    if (magic != kVideoKeyMagic && magic != kVideoMagic) return false;
    out->magic = magic;
    out->key = magic == kVideoKeyMagic;
    // Taken unchecked; next() compares it with kMaxVideoPayload and the file size before anything
    // relies on it.
    out->payload_size = read_le32(p + 4);
    out->gx = p[9];
    out->gy = p[10];
    out->gz = p[11];
    out->frame_counter = p[13];
    return true;
}

bool parse_audio_header(const uint8_t* p, AudioChunkHeader* out) {
    if (read_le32(p) != kAudioMagic) return false;
    std::memcpy(out->date, p + 16, sizeof out->date);
    // The timestamp is at byte 24 here but at byte 28 in an info chunk, although the date is at
    // byte 16 in both.
    out->timestamp = read_le32(p + 24);
    return true;
}

// ---- GPS text -------------------------------------------------------------------------------

namespace {

// Comma-separated fields of a sentence; each value is cut at its field's maximum length.
class Fields {
public:
    // The start is clamped because substr throws when its start lies past the end; at_ stays
    // within the text from here on.
    Fields(std::string_view text, size_t from) : text_(text), at_(std::min(from, text.size())) {}
    // The cut shortens only the returned value; the cursor still moves behind the next comma.
    // "A,12345,N" read with a maximum of 3 gives "A", "123", "N". Past the end each call gives an
    // empty view, so missing fields read as empty ones.
    std::string_view next(size_t max_length) {
        const size_t comma = text_.find(',', at_);
        const size_t end = comma == std::string_view::npos ? text_.size() : comma;
        std::string_view value = text_.substr(at_, std::min(end - at_, max_length));
        at_ = comma == std::string_view::npos ? text_.size() : comma + 1;
        return value;
    }

private:
    std::string_view text_;
    size_t at_;
};

// A numeric field in single precision; fewer than 2 characters, or no number, reads as 0.
// Locale-independent, so a comma-decimal locale of the process cannot change the result.
float number(std::string_view v) {
    if (v.size() < 2) return 0;
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    // from_chars accepts neither leading blanks nor a plus sign, so both are passed over first.
    // Characters after the number are ignored.
    if (i < v.size() && v[i] == '+') ++i;
    float f = 0;
    const auto r = std::from_chars(v.data() + i, v.data() + v.size(), f);
    return r.ec == std::errc() ? f : 0.0f;
}

// ddmm.mmmm (or dddmm.mmmm) to degrees, all in single precision.
float degrees(float v) {
    // 4530.0 splits into 45 whole degrees and 30 minutes, which gives 45.5.
    const float whole = std::trunc(v / 100.0f);
    const float minutes = v - whole * 100.0f;
    return whole + minutes / 60.0f;
}

}  // namespace

void parse_gps(const char* text, size_t length, GpsState* state) {
    if (!text || !state) return;
    const std::string_view s(text, strnlen(text, std::min<size_t>(length, kGpsTextSize)));
    if (s.empty() || s[0] != '$') return;
    const std::string_view name = s.substr(0, s.find(','));
    // A name that is too short yields zero characters, which match no letter, instead of a read
    // past its end.
    auto type_char = [&](size_t i) { return i < name.size() ? name[i] : '\0'; };
    const char t0 = type_char(3), t1 = type_char(4), t2 = type_char(5);
    if (!(t0 == 'R' && t1 == 'M' && t2 == 'C')) {
        // "$GPGGA" and "$GPGSV" leave the state alone here, while "$GPVTG" falls through and
        // clears the position.
        if (t0 == 'G' || t1 == 'G' || t2 == 'A') return;
        state->latitude = kNoPosition;
        state->longitude = kNoPosition;
        return;
    }
    Fields f(s, 7);  // the time field starts at the 8th character
    f.next(11);      // time, not used
    const std::string_view status = f.next(2);
    if (status.empty() || status[0] != 'A') {
        state->latitude = kNoPosition;
        state->longitude = kNoPosition;
        return;
    }
    // Fields must be taken in sentence order, because each next() moves the cursor; that is why
    // even unused fields are read. An empty latitude under status 'A' becomes 0, not kNoPosition.
    float latitude = degrees(number(f.next(10)));
    const std::string_view ns = f.next(2);
    if (!ns.empty() && ns[0] == 'S') latitude = -latitude;
    float longitude = degrees(number(f.next(11)));
    const std::string_view ew = f.next(2);
    if (!ew.empty() && ew[0] == 'W') longitude = -longitude;
    const float speed = number(f.next(10));
    f.next(10);  // course, not used
    state->latitude = latitude;
    state->longitude = longitude;
    state->speed = speed;
}

void parse_gps(const std::string& text, GpsState* state) {
    parse_gps(text.data(), text.size(), state);
}

// ---- the walker -----------------------------------------------------------------------------

ChunkWalker::ChunkWalker(FileIO& file)
    : file_(file), size_(file.size()), window_(new uint8_t[kWindowSize]) {}

ChunkWalker::~ChunkWalker() = default;

// The size is asked for again only when the known one is too small, so chunks well inside the file
// cost no extra call. A chunk ending exactly at the end of the file fits.
bool ChunkWalker::fits(int64_t end) {
    if (end <= size_) return true;
    size_ = file_.size();  // the file may have grown since the walk began
    return end <= size_;
}

// May move the file position, so every path through next() has to seek before it returns. When the
// result is 0, *bytes is not set.
uint32_t ChunkWalker::peek(int64_t pos, const uint8_t** bytes) {
    const int64_t window_end = window_at_ + window_len_;
    // A window that ends less than 128 bytes after pos is not used unless it reached the end of
    // the file; a new one is read at pos, so no header is split. With 262144 bytes held from
    // offset 0, a look at 262100 reads again.
    const bool held = window_len_ > 0 && pos >= window_at_ && pos < window_end &&
                      (pos + kInfoChunkSize <= window_end || window_at_end_);
    if (!held) {
        const uint32_t want = small_chunks_ ? kWindowSize : kInfoChunkSize;
        window_at_ = pos;
        window_len_ = file_.seek(0, pos) ? file_.read(window_.get(), want) : 0;
        window_at_end_ = window_len_ < want;
    }
    const int64_t avail = window_at_ + window_len_ - pos;
    if (avail <= 0) return 0;
    *bytes = window_.get() + (pos - window_at_);
    return uint32_t(std::min<int64_t>(avail, kInfoChunkSize));
}

ChunkKind ChunkWalker::next(Chunk* out) {
    if (pending_) {
        pending_ = false;
        // If the file still stands at the payload, the caller did not read it and it is skipped
        // here. Any other position was chosen by the caller and wins.
        if (file_.position() == pending_at_) file_.seek(0, resume_at_);
    }
    const int64_t start = file_.position();
    out->start = start;
    // One look covers the fixed part of every kind; only the bytes the kind needs count.
    const uint8_t* buf = nullptr;
    const uint32_t got = peek(start, &buf);
    auto end = [&] {
        // The position goes back to the chunk that could not be completed, so it shows where the
        // walk stopped.
        file_.seek(0, start);
        return out->kind = ChunkKind::End;
    };
    if (got < 4) return end();
    switch (read_le32(buf)) {
    case kInfoMagic:
        if (got < kInfoChunkSize) return end();
        parse_info_chunk(buf, &out->info);
        file_.seek(0, start + kInfoChunkSize);
        return out->kind = ChunkKind::Info;
    case kVideoKeyMagic:
    case kVideoMagic: {
        if (got < kVideoHeaderSize) return end();
        parse_video_header(buf, &out->video);
        // Tested before fits(), so an absurd size costs one block instead of ending the walk.
        if (out->video.payload_size > kMaxVideoPayload) {
            // No recorder frame is this large: a damaged header. Resume at the next boundary.
            file_.seek(0, next_block(start));
            return out->kind = ChunkKind::Unknown;
        }
        const int64_t payload_at = start + kVideoHeaderSize;
        if (!fits(payload_at + out->video.payload_size)) return end();
        // Affects only how much the next refill in peek() reads; a full window holds at least 32
        // chunks of this size. Audio chunks leave the flag as it was.
        small_chunks_ = kVideoHeaderSize + out->video.payload_size <= kSmallChunk;
        pending_ = true;
        pending_at_ = payload_at;
        pending_size_ = out->video.payload_size;
        resume_at_ = payload_at + pending_size_;
        file_.seek(0, payload_at);
        return out->kind = ChunkKind::Video;
    }
    case kAudioMagic: {
        if (got < kAudioHeaderSize) return end();
        parse_audio_header(buf, &out->audio);
        const int64_t payload_at = start + kAudioHeaderSize;
        // Only the header and the 8000 payload bytes must be in the file; the padding may be
        // missing.
        if (!fits(payload_at + kAudioPayloadSize)) return end();
        pending_ = true;
        pending_at_ = payload_at;
        pending_size_ = kAudioPayloadSize;
        // A chunk at 2048 resumes at 10080; the skip from there leads to 10240, which is 2048 +
        // 8192.
        resume_at_ = payload_at + kAudioPayloadSize;
        file_.seek(0, payload_at);
        return out->kind = ChunkKind::Audio;
    }
    default:
        // From 5000 the walk goes to 6144.
        file_.seek(0, next_block(start));
        return out->kind = ChunkKind::Unknown;
    }
}

// Each pending payload can be read once, since the flag is cleared even if the read then falls
// short. The caller must take payload_bytes() before this call, because it gives 0 afterwards.
bool ChunkWalker::read_payload(void* dest) {
    if (!pending_ || file_.position() != pending_at_) return false;
    pending_ = false;
    if (pending_size_ == 0) return true;
    auto* out = static_cast<uint8_t*>(dest);
    uint32_t done = 0;
    // The part that the window already holds, then the rest from the file.
    const int64_t window_end = window_at_ + window_len_;
    if (pending_at_ >= window_at_ && pending_at_ < window_end) {
        done = uint32_t(std::min<int64_t>(window_end - pending_at_, pending_size_));
        std::memcpy(out, window_.get() + (pending_at_ - window_at_), done);
        // The file moves past the copied bytes, so the read below continues there, and a payload
        // served wholly from the window still leaves the file at its end. After a header-only read
        // of 128 bytes, the window supplies up to 112 payload bytes.
        file_.seek(0, pending_at_ + done);
    }
    if (done < pending_size_) done += file_.read(out + done, pending_size_ - done);
    return done == pending_size_;
}

}  // namespace kov
