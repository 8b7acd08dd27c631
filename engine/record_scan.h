#pragma once
// Whole-file queries over a record file and the pieces of the media source's read thread that
// need no thread: the open scan, the position lists, the G-sensor series, the two info chunk
// searches, and the media sample built for a video chunk. All are free functions over a FileIO
// that the caller owns; none may run while another thread uses the same FileIO.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_types.h"
#include "engine/record_format.h"

namespace kov {

class FileIO;

// ---- open scan ------------------------------------------------------------------------------

struct OpenScan {
    int64_t first_info_position = -1;
    int64_t last_info_position = -1;
    PackedDateTime start_time = 0;
    PackedDateTime end_time = 0;
};

// Start and end of the recording, looking only at 2048-byte block starts (128 bytes each).
// Forward from 0: an audio chunk jumps 8192, the first info chunk gives the start. Backward from
// the last block that can hold a whole info chunk: the last info chunk directly followed by a
// video chunk gives the end (an info chunk without a following video chunk is remembered but the
// search goes on backward; the block at 0 is examined too). The file position is left where the
// backward search ended; callers seek afterwards.
OpenScan open_scan(FileIO& file);

// ---- whole-file walks (from offset 0, while the position is below the size and *stop clear) ----

inline constexpr int kPositionsInfo = 3;   // info chunk starts
inline constexpr int kPositionsVideo = 4;  // video chunk start + 4 (one entry per picture)

// Info chunk positions (kind 3) or picture positions (kind 4) as 32-bit offsets; other kinds
// give an empty list. Payloads are seeked over, not read.
std::vector<uint32_t> list_positions(FileIO& file, int kind,
                                     const std::atomic<bool>* stop = nullptr);

// Appends bytes 9, 10, 11 (raw, 0..255) of every video chunk to x, y, z, one entry per picture,
// in the order of list_positions(kind 4). Sets *has_gps to 1 when an info chunk carries GPS text;
// leaves it otherwise (the caller clears it). Null pointers are allowed for lists not wanted.
void get_g_sensor(FileIO& file, std::vector<int32_t>* x, std::vector<int32_t>* y,
                  std::vector<int32_t>* z, int32_t* has_gps,
                  const std::atomic<bool>* stop = nullptr);

// Everything the two walks above give, from a single walk (the media source answers both
// queries from it, so opening a record walks the file once). `complete` is false when *stop
// ended the walk early; such an index must not be kept.
struct RecordIndex {
    std::vector<uint32_t> info_positions;   // as list_positions(kind 3)
    std::vector<uint32_t> video_positions;  // as list_positions(kind 4)
    // Per picture: whether it is a key picture, and the info chunk read last before it (-1 none).
    std::vector<uint8_t> key_pictures;
    std::vector<int64_t> picture_infos;
    std::vector<int32_t> x, y, z;           // as get_g_sensor
    int32_t has_gps = 0;
    bool complete = false;
};
RecordIndex index_record(FileIO& file, const std::atomic<bool>* stop = nullptr);

// ---- info chunk searches (4 bytes at each 2048-byte block start) ---------------------------------

// A: the info chunk in the block holding `pos` or an earlier one; -1 when the block is the one at
// 0, or when the search reaches the block at 2048 without finding one (the caller then reads from
// 0). Blocks past the end of the file are not read (they hold nothing).
int64_t search_info_at_or_before(FileIO& file, int64_t pos);
// B: as A, starting one block before the block holding `pos`; -1 when that block starts at 2048
// or lower.
int64_t search_info_before(FileIO& file, int64_t pos);

// ---- the read thread's samples -------------------------------------------------------------

// What the read thread carries from the info chunk read last into every following sample.
// Starts as the thread starts: no info chunk (position -1), timestamp, frame rate, position,
// speed and status 0.
struct ReadContext {
    int64_t info_position = -1;
    int32_t frame_rate = 0;
    CalendarTime date_time;
    GpsState gps;
    int32_t status = 0;
    int64_t current_timestamp = 0;  // the timestamp that the next video chunk gets
    uint8_t frame_counter = 0;      // last frame counter byte read

    // An info chunk at `position` was read: its time, frame rate and status are taken, its GPS
    // text is parsed over the previous values, and the timestamp restarts at its own.
    void apply_info(const InfoChunk& info, int64_t position);
};

// Builds the media sample of a video chunk that starts at `chunk_start` (its magic), with the
// timestamp ctx.current_timestamp; the payload buffer is allocated (payload_size + 24 bytes,
// 16-aligned) but not filled. Null when the buffer cannot be allocated. A position that is no
// fix and not the no-position marker either (inf, nan, out of range) is handed on as the marker.
std::unique_ptr<MediaSample> make_media_sample(const VideoChunkHeader& header, int64_t chunk_start,
                                               const ReadContext& ctx);

// The read thread's step for a video chunk that `walker` has just returned: builds the sample,
// advances ctx.current_timestamp by frame_step_ms(ctx.frame_rate), records the frame counter and
// reads the payload into the sample. Null on a short payload read (the run then ends; nothing
// leaks).
std::unique_ptr<MediaSample> read_media_sample(ChunkWalker& walker, const Chunk& chunk,
                                               ReadContext& ctx);

}  // namespace kov
