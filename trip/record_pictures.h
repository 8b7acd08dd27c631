#pragma once
// A record's pictures decoded by their index in the frame position list, in any order: each
// request decodes the whole group from the key frame at or before it, and the last few groups
// are kept, so that walking forward or backward decodes every picture about once.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "trip/picture_planes.h"
#include "trip/trip_reader.h"

namespace kov {

class RecordPictures {
public:
    // Luma: the brightness plane alone (the privacy finder's); Colour: the chroma planes too,
    // half again the memory.
    enum class Planes { Luma, Colour };

    explicit RecordPictures(Planes planes = Planes::Luma) : colour_(planes == Planes::Colour) {}
    RecordPictures(const RecordPictures&) = delete;
    RecordPictures& operator=(const RecordPictures&) = delete;

    // Walks the record once; false with a message naming the file.
    bool open(const std::string& path, std::string* error,
              const std::atomic<bool>* stop = nullptr);
    const TripRecord& trip() const { return trip_; }
    int64_t count() const { return int64_t(trip_.pictures.size()); }
    int width() const { return width_; }
    int height() const { return height_; }

    // The luma plane of picture `index` (width() x height() bytes, `*stride` per row), valid
    // until the next call. False when the picture cannot be decoded.
    bool luma(int64_t index, const uint8_t** data, int* stride);
    // All three planes of picture `index`, valid until the next call; false when it cannot be
    // decoded or the planes are luma only.
    bool picture(int64_t index, PicturePlanes* out);
    // The same for a key picture alone, without decoding the rest of its group (a key picture
    // needs no other); false when `index` is not a key picture.
    bool key_picture(int64_t index, PicturePlanes* out);

private:
    struct Group {
        int64_t first = 0, end = 0;
        std::vector<std::vector<uint8_t>> pictures;  // Y, then U and V when kept; empty: not decoded
    };
    bool decode_group(int64_t first, int64_t end, Group* out);
    // The kept or newly decoded group holding `index`, ending at `end` (-1: the next key picture).
    const std::vector<uint8_t>* find(int64_t index, int64_t end);
    PicturePlanes planes_of(const std::vector<uint8_t>& picture) const;

    bool colour_ = false;
    TripRecord trip_;
    FileIO file_;
    int width_ = 0, height_ = 0;
    std::list<Group> groups_;  // most recent first
    static constexpr size_t kKeptGroups = 3;
};

}  // namespace kov
