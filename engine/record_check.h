#pragma once
// The damage report of one record file: one forward walk that counts the pictures and the
// seconds, and notes every stretch the walk had to skip and whether the file ends inside a
// chunk. What a user asks after a power loss or a card pulled out while recording.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_types.h"

namespace kov {

class FileIO;

struct DamagedStretch {
    int64_t offset = 0;   // where the walk lost the chunks
    int64_t length = 0;   // bytes up to the next chunk it found (or the end of the file)
    PackedDateTime time = 0;  // recording time of the last info chunk before it; 0 none
};

struct RecordCheck {
    int64_t seconds = 0;   // from the first info chunk's timestamp to the end of the last picture
    int64_t pictures = 0;  // whole video chunks
    std::vector<DamagedStretch> damaged;
    bool cut_at_end = false;  // the file ends inside a chunk
    int64_t file_size = 0;
    int64_t chunks = 0;        // whole chunks of any kind
    int64_t key_pictures = 0;  // video chunks with the key magic
    // The last info chunk's second: the pictures after it and the frame rate it gives
    // (-1 both when there is no info chunk).
    int64_t last_second_pictures = -1;
    int last_second_frame_rate = -1;

    // The last second holds fewer pictures than its frame rate says: the file was cut between
    // two chunks.
    bool last_second_short() const {
        return last_second_frame_rate > 0 && last_second_pictures < last_second_frame_rate;
    }
    // What is wrong, in this order: "empty" (0 bytes), "no_chunk" (bytes, but no chunk of a
    // record), "damaged", "cut_at_end", "no_key_picture", "cut_last_second". Empty when whole.
    std::vector<std::string> problems() const;
    bool ok() const { return problems().empty(); }
};

// A skipped stretch is damage when it holds a whole 2048-byte block without a chunk, or when
// the bytes skipped inside a block are not one repeated filler byte. The filler behind a
// second's pictures and an audio chunk's padding are the layout, not damage. The walk starts
// at offset 0.
RecordCheck check_record(FileIO& file);

}  // namespace kov
