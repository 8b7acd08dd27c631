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
#include "trip/trip_reader.h"

namespace kov {

class RecordPictures {
public:
    RecordPictures() = default;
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

private:
    struct Group {
        int64_t first = 0, end = 0;
        std::vector<std::vector<uint8_t>> pictures;  // empty: not decoded
    };
    bool decode_group(int64_t first, int64_t end, Group* out);

    TripRecord trip_;
    FileIO file_;
    int width_ = 0, height_ = 0;
    std::list<Group> groups_;  // most recent first
    static constexpr size_t kKeptGroups = 3;
};

}  // namespace kov
