#pragma once
// Record files: a flat stream of chunks written by the recorder (no file header). This file
// decodes the chunks and holds the one forward walker that every reader of a record uses.
//
//   info chunk   0xFEDC1234  128 bytes, on a 2048-byte boundary
//   video chunk  0xFEDC1231 (key) / 0xFEDC1232  16-byte header + H.264 payload, back to back
//   audio chunk  0xFEDC1235  32-byte header + 8000 bytes mu-law, on a 2048-byte boundary,
//                            8192 bytes in all
//
// Anything else where a magic is expected is passed by skipping to the next 2048-byte boundary.
// All integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine_types.h"

namespace kov {

class FileIO;

inline constexpr uint32_t kInfoMagic = 0xFEDC1234;
inline constexpr uint32_t kVideoKeyMagic = 0xFEDC1231;
inline constexpr uint32_t kVideoMagic = 0xFEDC1232;
inline constexpr uint32_t kAudioMagic = 0xFEDC1235;

inline constexpr int64_t kBlockSize = 2048;
inline constexpr uint32_t kInfoChunkSize = 128;
inline constexpr uint32_t kVideoHeaderSize = 16;
inline constexpr uint32_t kAudioHeaderSize = 32;
inline constexpr uint32_t kAudioPayloadSize = 8000;
inline constexpr uint32_t kAudioChunkSize = 8192;
inline constexpr uint32_t kGpsTextSize = 85;
// The reader's scratch buffer holds 5 MiB of payload; a video chunk claiming more is damage.
inline constexpr uint32_t kMaxVideoPayload = 5u * 1024u * 1024u;

inline uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The next multiple of 2048 above `pos` (pos + 2048 when pos is already on a boundary).
inline int64_t next_block(int64_t pos) { return pos + kBlockSize - pos % kBlockSize; }
// The start of the 2048-byte block holding `pos`; the division truncates toward zero, so the
// block of -1 is the block at 0.
inline int64_t block_of(int64_t pos) { return pos / kBlockSize * kBlockSize; }

// ---- packed date-time -----------------------------------------------------------------------

// year - 2000 in bits 56..63, month 48..55, day 40..47, hour 32..39, minute 24..31,
// second 16..23, milliseconds 0..15.
PackedDateTime pack_date_time(uint8_t year_since_2000, uint8_t month, uint8_t day, uint8_t hour,
                              uint8_t minute, uint8_t second, uint16_t milliseconds = 0);

// The player's conversion to a calendar time. 0 gives all zeros. Otherwise every field is taken
// from its bits (year + 2000, day of week 0); when the month is 0 or above 12 it stops there.
// Else fields beyond their range carry upward: ms >= 1000 into seconds, seconds >= 60 into
// minutes, minutes >= 60 into hours, hours >= 24 into days, days beyond the month's length
// (Gregorian, February 29 days in leap years) into months, months beyond 12 into years.
void packed_to_calendar(PackedDateTime packed, CalendarTime* out);

// ---- chunks ---------------------------------------------------------------------------------

struct InfoChunk {
    uint8_t picture_size_flag = 0;    // byte 12: 0 = 640 x 480, else 1280 x 1024
    uint8_t highest_frame_index = 0;  // byte 13
    uint8_t frame_rate = 0;           // byte 14, frames per second
    uint8_t date[7] = {};             // bytes 16..22: year-2000, month, day, h, m, s, sub-second
    uint32_t timestamp = 0;           // byte 28: ms of the first video frame after this chunk
    std::string gps_text;             // bytes 32..116 up to the first zero byte
    uint8_t status = 0;               // byte 117

    // The recording time: year = byte 16 + 2000, ..., milliseconds = byte 22, day of week 0.
    CalendarTime time() const;
    // The packed date-time of the recording time (milliseconds 0).
    PackedDateTime packed() const;
    // The chunk carries GPS data (its text starts with a non-zero byte).
    bool has_gps() const { return !gps_text.empty(); }
};

// Decodes a 128-byte info chunk; false (out untouched) when the magic is not kInfoMagic.
bool parse_info_chunk(const uint8_t* p128, InfoChunk* out);

struct VideoChunkHeader {
    uint32_t magic = 0;
    bool key = false;           // magic kVideoKeyMagic
    uint32_t payload_size = 0;  // byte 4
    uint8_t gx = 0, gy = 0, gz = 0;  // bytes 9, 10, 11: G-sensor, raw (read as signed 8-bit)
    uint8_t frame_counter = 0;  // byte 13, kept but not interpreted
};

// Decodes a 16-byte video chunk header; false when the magic is no video magic.
bool parse_video_header(const uint8_t* p16, VideoChunkHeader* out);

struct AudioChunkHeader {
    uint8_t date[7] = {};     // bytes 16..22, as in the info chunk (not used for playback)
    uint32_t timestamp = 0;   // byte 24: ms of the first sample of the payload
};

// Decodes a 32-byte audio chunk header; false when the magic is not kAudioMagic.
bool parse_audio_header(const uint8_t* p32, AudioChunkHeader* out);

// Audio payloads are played in 8 pieces of 1000 bytes (125 ms); piece k (0..7) starts here.
inline int64_t audio_piece_timestamp(uint32_t chunk_timestamp, int piece) {
    return int64_t(chunk_timestamp) + 125 * int64_t(piece);
}

// ---- per-frame values -----------------------------------------------------------------------

// A raw G-sensor byte as thousandths of g: the byte read as signed 8-bit, times 16.
inline int32_t gsensor_milli_g(uint8_t raw) { return int32_t(int8_t(raw)) * 16; }

// Milliseconds between two video frames of one info chunk: 1000 / frame rate, integer division.
// A frame rate of 0 gives 0: frames before any info chunk, or after one with frame rate 0, all
// get the timestamp of their info chunk (0 before the first) and keep frame rate 0, so nothing
// divides by zero and no rate is invented.
inline int64_t frame_step_ms(int32_t frame_rate) { return frame_rate > 0 ? 1000 / frame_rate : 0; }

// Position and speed from the GPS text of an info chunk.
struct GpsState {
    double latitude = 0;   // degrees; -9 means no position
    double longitude = 0;
    double speed = 0;      // knots
};
inline constexpr double kNoPosition = -9;

// Parses the GPS text (at most 85 characters, ending at a zero byte) into `state`, which holds
// the previous info chunk's values and keeps whatever the sentence does not set:
//   no "$" first                       -> unchanged
//   type (name chars 4..6) not RMC     -> unchanged when its 1st or 2nd letter is 'G' or its 3rd
//                                         is 'A'; else latitude and longitude -9
//   RMC with status not 'A'            -> latitude and longitude -9, speed unchanged
//   RMC with status 'A'                -> latitude, longitude (ddmm.mmmm, S/W negate) and speed
// Numbers are single precision; a numeric field shorter than 2 characters counts as 0.
void parse_gps(const char* text, size_t length, GpsState* state);
void parse_gps(const std::string& text, GpsState* state);

// ---- the walker -----------------------------------------------------------------------------

enum class ChunkKind {
    End,      // the stream ended: a short read, or a payload running past the end of the file
    Unknown,  // no known chunk here (or a damaged one); the file is now at the next boundary
    Info,
    Video,
    Audio,
};

struct Chunk {
    ChunkKind kind = ChunkKind::End;
    int64_t start = 0;  // offset of the chunk's magic
    InfoChunk info;           // kind Info
    VideoChunkHeader video;   // kind Video
    AudioChunkHeader audio;   // kind Audio
};

// Walks the chunk stream forward from the file's current position, one step per next().
//
// After Info the file is at chunk start + 128. After Video or Audio it is at the payload, which
// the caller either reads with read_payload() or leaves: the next next() then seeks over it.
// Both give the same result. A caller may seek the file between steps (a pending payload is then
// dropped). A video chunk claiming more than kMaxVideoPayload is damage: Unknown, and the walk
// goes on at the next 2048-byte boundary after its magic. A video or audio payload that runs
// past the end of the file ends the walk (End, nothing delivered for that chunk). After an
// audio payload the walk goes on at chunk start + 8032, inside its padding, and reaches the next
// chunk through the 2048-byte skip, as a reader that reads the payload does.
//
// Headers are read through a window (256 KiB: a 32 KiB one made whole-file walks a fifth slower
// on system calls): while frames are small (a few KiB, so that several
// chunks share one read), one read of kWindowSize bytes serves the headers that follow, which
// saves a system call per chunk; after a large frame only the header is read. The file is
// treated as unchanging while it is walked.
class ChunkWalker {
public:
    static constexpr uint32_t kWindowSize = 256 * 1024;
    static constexpr uint32_t kSmallChunk = 8 * 1024;

    explicit ChunkWalker(FileIO& file);
    ~ChunkWalker();
    ChunkWalker(const ChunkWalker&) = delete;
    ChunkWalker& operator=(const ChunkWalker&) = delete;

    // Reads the chunk at the file's position. Unknown is reported once per skipped block, so that
    // a caller can pace itself over damage; whole-file walks simply call again.
    ChunkKind next(Chunk* out);

    // Reads the payload of the video or audio chunk that next() returned last into `dest`
    // (payload_bytes() bytes). False on a short read (the walk then ends) or when there is no
    // pending payload at the file's position.
    bool read_payload(void* dest);
    // Bytes of the pending payload (0 when none).
    uint32_t payload_bytes() const { return pending_ ? pending_size_ : 0; }

    FileIO& file() { return file_; }

private:
    bool fits(int64_t end);
    // Up to kInfoChunkSize bytes at `pos` (fewer only at the end of the file).
    uint32_t peek(int64_t pos, const uint8_t** bytes);

    FileIO& file_;
    int64_t size_ = 0;
    bool pending_ = false;
    int64_t pending_at_ = 0;
    uint32_t pending_size_ = 0;
    int64_t resume_at_ = 0;  // where the walk goes on after the pending payload

    std::unique_ptr<uint8_t[]> window_;
    int64_t window_at_ = 0;    // file offset of window_[0]
    uint32_t window_len_ = 0;  // bytes held
    bool window_at_end_ = false;  // the read that filled it reached the end of the file
    bool small_chunks_ = false;   // the last video chunk was small: read ahead
};

}  // namespace kov
