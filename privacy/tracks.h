#pragma once
// Tracks of things to hide in a record's pictures: an id, a kind and a box per picture
// (picture = index in the record's frame position list, pixels of the record's picture).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kov::privacy {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Box&) const = default;
};

enum class TrackKind { Face, Plate, Manual };
const char* kind_name(TrackKind kind);  // "face", "plate", "manual"

struct TrackBox {
    int64_t picture = 0;
    Box box;
    bool operator==(const TrackBox&) const = default;
};

struct Track {
    int id = 0;
    TrackKind kind = TrackKind::Face;
    // Pictures between and beyond the given boxes are found by following the content (true)
    // or by straight-line steps between the boxes (false).
    bool follow = false;
    std::vector<TrackBox> boxes;  // by picture, one box per picture at most
    bool operator==(const Track&) const = default;

    void sort();
    // The given box at `picture`, or nullptr.
    const TrackBox* at(int64_t picture) const;
};

struct TrackSet {
    std::string record;
    std::vector<Track> tracks;
    // Tracks the user removed as false: kept so that finding again does not bring them back.
    std::vector<Track> removed;
    bool operator==(const TrackSet&) const = default;

    const Track* find(int id) const;
    Track* find(int id);
    int next_id() const;  // one past the highest id in use (removed ones included)
};

// Overlap of two boxes: intersection over union, 0..1.
double overlap(const Box& a, const Box& b);
// The box grown by `margin` of its size on every side and clipped to the picture.
Box enlarged(const Box& b, double margin, int width, int height);
// The box moved inside the picture and clipped to it (empty when nothing is left).
Box clipped(const Box& b, int width, int height);

// The boxes to hide at each picture, from complete tracks.
using BoxesByPicture = std::map<int64_t, std::vector<Box>>;
BoxesByPicture boxes_by_picture(const std::vector<Track>& tracks);

}  // namespace kov::privacy
