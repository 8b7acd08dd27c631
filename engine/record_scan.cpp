/*
 * Finds chunks in a record and turns video chunks into samples. Opening and searching probe
 * 2048-byte blocks directly, while the lists and the index come from walk_file, which runs a
 * ChunkWalker over the whole file and hands each known chunk to a callback. For samples, a
 * ReadContext carries the state of the last info chunk: apply_info sets it, and read_media_sample
 * uses it and advances its timestamp for each picture. These functions move the file position and
 * do not put it back.
 */
#include "engine/record_scan.h"

#include <algorithm>

#include "engine/file_io.h"
#include "engine/gps_position.h"

namespace kov {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

bool is_video_magic(uint32_t magic) { return magic == kVideoKeyMagic || magic == kVideoMagic; }

// True when the block at `block` starts with an info magic (a 4-byte read).
bool info_magic_at(FileIO& file, int64_t block) {
    uint8_t magic[4];
    return file.seek(0, block) && file.read(magic, 4) == 4 && read_le32(magic) == kInfoMagic;
}

// The shared search loop from `block` backward; block 0 is never examined.
int64_t search_from(FileIO& file, int64_t block) {
    const int64_t size = file.size();
    // Blocks past the end hold nothing: start at the last block inside the file instead.
    if (size <= 0) return -1;
    // With 5000 bytes in the file, a start at 8192 is pulled back to 4096.
    block = std::min(block, block_of(size - 1));
    while (block > 0) {
        if (info_magic_at(file, block)) return block;
        // Gives up after block 2048, as the next step would reach block 0.
        if (block <= kBlockSize) return -1;
        block -= kBlockSize;
    }
    return -1;
}

}  // namespace

// ---- open scan ------------------------------------------------------------------------------

OpenScan open_scan(FileIO& file) {
    OpenScan scan;
    const int64_t size = file.size();
    uint8_t buf[kInfoChunkSize];
    InfoChunk info;

    int64_t block = 0;
    while (block < size) {
        // A block with fewer than 128 bytes left cannot hold an info chunk, so the search ends
        // there.
        if (!file.seek(0, block) || file.read(buf, kInfoChunkSize) < kInfoChunkSize) break;
        const uint32_t magic = read_le32(buf);
        if (magic == kAudioMagic) {
            // Steps over all four blocks of the audio chunk, so that payload bytes at a block
            // boundary are not taken for a magic.
            block += kAudioChunkSize;
        } else if (parse_info_chunk(buf, &info)) {
            scan.first_info_position = block;
            scan.start_time = info.packed();
            break;
        } else {
            block += kBlockSize;
        }
    }

    // The last block in which a whole info chunk can fit: for 4100 bytes that is 2048, because the
    // block at 4096 holds only 4 bytes. Unlike search_from, this search also looks at block 0.
    block = block_of(size - int64_t(kInfoChunkSize));
    if (block < 0) block = 0;
    while (file.seek(0, block) && file.read(buf, kInfoChunkSize) == kInfoChunkSize) {
        if (parse_info_chunk(buf, &info)) {
            // Stored before the test for a following picture. If no info chunk has a video chunk
            // right behind it, the search runs on to the start and the earliest one found remains.
            scan.last_info_position = block;
            scan.end_time = info.packed();
            uint8_t next[kVideoHeaderSize];
            // The file stands right behind the 128 bytes just read, so this looks at the chunk
            // that follows; 4 bytes are enough for its magic.
            if (file.read(next, kVideoHeaderSize) >= 4 && is_video_magic(read_le32(next))) break;
        }
        if (block == 0) break;
        block -= kBlockSize;
    }
    return scan;
}

// ---- whole-file walks -----------------------------------------------------------------------

namespace {

// Walks the whole file from 0, payloads seeked over, calling on_chunk for every known chunk.
template <typename OnChunk>
void walk_file(FileIO& file, const std::atomic<bool>* stop, OnChunk on_chunk) {
    if (!file.seek(0, 0)) return;
    const int64_t size = file.size();
    ChunkWalker walker(file);
    // Reused for every step: only the part that matches its kind is fresh, and a callback must
    // copy what it wants to keep.
    Chunk chunk;
    while (!stopped(stop) && file.position() < size) {
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) break;
        if (kind != ChunkKind::Unknown) on_chunk(chunk);
    }
}

}  // namespace

// Info positions point at the magic, video positions 4 bytes further, at the payload size. An
// unknown kind returns an empty list without touching the file, and a stopped walk returns what it
// has found so far.
std::vector<uint32_t> list_positions(FileIO& file, int kind, const std::atomic<bool>* stop) {
    std::vector<uint32_t> out;
    if (kind != kPositionsInfo && kind != kPositionsVideo) return out;
    walk_file(file, stop, [&](const Chunk& c) {
        if (kind == kPositionsInfo && c.kind == ChunkKind::Info)
            out.push_back(static_cast<uint32_t>(c.start));
        else if (kind == kPositionsVideo && c.kind == ChunkKind::Video)
            out.push_back(static_cast<uint32_t>(c.start + 4));
    });
    return out;
}

// Appends to the vectors without clearing them, and a null output is skipped. *has_gps is only
// ever set to 1, so the caller must initialise it. The values are the raw bytes as 0..255: 200
// stays 200 and is not read as signed.
void get_g_sensor(FileIO& file, std::vector<int32_t>* x, std::vector<int32_t>* y,
                  std::vector<int32_t>* z, int32_t* has_gps, const std::atomic<bool>* stop) {
    walk_file(file, stop, [&](const Chunk& c) {
        if (c.kind == ChunkKind::Video) {
            if (x) x->push_back(c.video.gx);
            if (y) y->push_back(c.video.gy);
            if (z) z->push_back(c.video.gz);
        } else if (c.kind == ChunkKind::Info && c.info.has_gps() && has_gps) {
            *has_gps = 1;
        }
    });
}

RecordIndex index_record(FileIO& file, const std::atomic<bool>* stop) {
    RecordIndex index;
    // Pictures ahead of the first info chunk get -1. The six per-picture vectors grow together, so
    // one index means the same picture in each of them.
    int64_t info = -1;
    walk_file(file, stop, [&](const Chunk& c) {
        if (c.kind == ChunkKind::Video) {
            index.video_positions.push_back(static_cast<uint32_t>(c.start + 4));
            index.key_pictures.push_back(c.video.key ? 1 : 0);
            index.picture_infos.push_back(info);
            index.x.push_back(c.video.gx);
            index.y.push_back(c.video.gy);
            index.z.push_back(c.video.gz);
        } else if (c.kind == ChunkKind::Info) {
            index.info_positions.push_back(static_cast<uint32_t>(c.start));
            info = c.start;
            if (c.info.has_gps()) index.has_gps = 1;
        }
    });
    // Reflects only the stop flag: a walk that ended at a cut chunk still counts as complete.
    index.complete = !stopped(stop);
    return index;
}

// ---- searches -------------------------------------------------------------------------------

int64_t search_info_at_or_before(FileIO& file, int64_t pos) {
    return search_from(file, block_of(pos));
}

int64_t search_info_before(FileIO& file, int64_t pos) {
    // Starts one block below the one holding pos: 5000 lies in block 4096, so the search begins at
    // 2048. From block 2048 or lower nothing remains, as block 0 is not searched.
    const int64_t block = block_of(pos);
    if (block <= kBlockSize) return -1;
    return search_from(file, block - kBlockSize);
}

// ---- samples --------------------------------------------------------------------------------

void ReadContext::apply_info(const InfoChunk& info, int64_t position) {
    info_position = position;
    date_time = info.time();
    frame_rate = info.frame_rate;
    status = info.status;
    // An empty text leaves gps unchanged, so samples keep the previous position, where read_route
    // would mark none.
    parse_gps(info.gps_text, &gps);
    // Replaces the time built up from frame steps, so rounding in the steps does not add up beyond
    // one info chunk.
    current_timestamp = info.timestamp;
}

std::unique_ptr<MediaSample> make_media_sample(const VideoChunkHeader& header, int64_t chunk_start,
                                               const ReadContext& ctx) {
    auto s = std::make_unique<MediaSample>();
    if (!s->payload.allocate(header.payload_size)) return nullptr;
    s->payload_size = header.payload_size;
    s->reserved0 = -1;
    s->reserved1 = 0;
    s->channel = 0;
    s->timestamp = ctx.current_timestamp;
    // The same 4-byte offset as in list_positions and index_record, so a sample can be matched
    // with their entries.
    s->chunk_position = chunk_start + 4;
    s->info_position = ctx.info_position;
    s->info_position_copy = ctx.info_position;
    s->frame_rate = ctx.frame_rate;
    s->date_time = ctx.date_time;
    s->gsensor_x = header.gx;
    s->gsensor_y = header.gy;
    s->gsensor_z = header.gz;
    s->speed = ctx.gps.speed;
    // A position that cannot be (not finite, out of range) goes on as no position.
    const bool fix_or_none = is_position_fix(ctx.gps.latitude, ctx.gps.longitude) ||
                             (ctx.gps.latitude == kNoPosition && ctx.gps.longitude == kNoPosition);
    // Both coordinates are replaced together, so a sample never pairs a real value with the
    // marker.
    s->latitude = fix_or_none ? ctx.gps.latitude : kNoPosition;
    s->longitude = fix_or_none ? ctx.gps.longitude : kNoPosition;
    s->status = ctx.status;
    s->time_offset = 0;
    s->extra_hour = 0;
    s->key_frame = header.key ? 1 : 0;
    s->clock_reset = 0;
    s->position_offset = 0;
    return s;
}

// The chunk must be the one next() returned last, with its payload still pending.
std::unique_ptr<MediaSample> read_media_sample(ChunkWalker& walker, const Chunk& chunk,
                                               ReadContext& ctx) {
    if (chunk.kind != ChunkKind::Video) return nullptr;
    auto sample = make_media_sample(chunk.video, chunk.start, ctx);
    // Advances after the sample has taken its time, so the first picture gets the info chunk's own
    // timestamp: at 30 frames per second from 5000 they run 5000, 5033, 5066. It also advances
    // when no sample could be made, which keeps later pictures on time.
    ctx.current_timestamp += frame_step_ms(ctx.frame_rate);
    ctx.frame_counter = chunk.video.frame_counter;
    // If the allocation failed, the payload stays pending and the following next() skips it.
    if (!sample || !walker.read_payload(sample->payload.data())) return nullptr;
    return sample;
}

}  // namespace kov
