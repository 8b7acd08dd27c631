#pragma once
// What a clip is made from: its records opened and walked once, joined on one clock, and the
// range asked for; the checks that they can make one clip (one picture size, a key picture to
// start at that decodes); and their sound chunks in clock order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "trip/clip_export.h"
#include "trip/clip_timeline.h"
#include "trip/trip_reader.h"

struct AVPacket;

namespace kov {

// Sets `result` to a failure and returns false.
bool clip_failed(ClipResult* result, ClipResult::Status status, const std::string& message);

struct ClipSources {
    std::vector<TripRecord> trips;
    std::vector<std::unique_ptr<FileIO>> files;  // open, one per record
    ClipTimeline timeline;
    ClipRange range;

    const ClipPicture& at(size_t index) const { return timeline.pictures[index]; }
    const TripPicture& picture(const ClipPicture& cp) const {
        return trips[cp.record].pictures[cp.picture];
    }
    // Whether any record from the key picture to the end has sound.
    bool has_sound() const;
};

// Opens and walks the request's records and finds its range (not empty). False with a
// BadInput (or Stopped) failure that names the files.
bool open_clip_sources(const ClipRequest& request, ClipSources* sources, ClipResult* failure);

// The one picture size of the clip: false (BadInput) when a record's pictures are of another
// size than those before it. `frame_rate` gets the first second's rate.
bool check_clip_picture_size(const ClipSources& sources, int* frame_rate, ClipResult* failure);

// The first key picture decoded once: its parameter sets (Annex B) and picture size.
struct ClipFirstPicture {
    std::vector<uint8_t> parameter_sets;
    int width = 0, height = 0;
};
bool probe_first_key_picture(const ClipSources& sources, AVPacket* packet, ClipFirstPicture* out,
                             ClipResult* failure);

// Reads one picture's payload into a packet (with the zero padding the decoders want).
bool read_clip_picture(FileIO& file, const TripPicture& picture, AVPacket* packet);

// The records' sound chunks in clock order, read as the pictures pass them.
class ClipSoundChunks {
public:
    // The chunks of the records of the range; those ending before `start_ms` are left out.
    ClipSoundChunks(const ClipSources& sources, int64_t start_ms);
    // Hands each chunk not yet read that starts at or before `until_ms` to `add` (its time on
    // the joined clock and its 8000 mu-law bytes); one that cannot be read is left out.
    void read_until(int64_t until_ms, const std::function<void(int64_t ms, const uint8_t* mulaw)>& add);

private:
    const ClipSources& sources_;
    const int64_t start_ms_;
    size_t record_, index_ = 0;
    const size_t last_record_;
    std::vector<uint8_t> mulaw_;
};

}  // namespace kov
