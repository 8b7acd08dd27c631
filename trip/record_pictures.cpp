/*
 * Gives access to single pictures of a record by index, decoding a whole run from a key frame and
 * keeping recent runs. A lookup goes through find, which searches groups_ and calls decode_group
 * when no kept run covers the index. The first picture decoded, normally during open, fixes the
 * width and height that later ones must match. Results point into the kept groups, so they last
 * only until their group is dropped.
 */
#include "trip/record_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>

#include "trip/h264_stream.h"

namespace kov {
namespace {

// Packs the rows without the decoder's padding: with a stride of 704 and a width of 640, row 1 is
// read at 704 and written at 640.
void copy_plane(const uint8_t* from, int from_stride, int width, int height, uint8_t* to) {
    for (int r = 0; r < height; ++r)
        std::memcpy(to + size_t(r) * width, from + size_t(r) * from_stride, size_t(width));
}

}  // namespace

bool RecordPictures::open(const std::string& path, std::string* error,
                          const std::atomic<bool>* stop) {
    if (!file_.open(path)) {
        *error = path + ": cannot open the record file";
        return false;
    }
    trip_ = read_trip(file_, stop);
    if (trip_.pictures.empty()) {
        *error = path + ": no pictures";
        return false;
    }
    size_t first_key = 0;
    while (first_key < trip_.pictures.size() && !trip_.pictures[first_key].key) ++first_key;
    // Decoding the first group at once proves that the record is usable and sets width_ and
    // height_ before anyone asks for a picture.
    Group g;
    int64_t end = int64_t(first_key) + 1;
    while (end < count() && !trip_.pictures[size_t(end)].key) ++end;
    if (first_key == trip_.pictures.size() || !decode_group(int64_t(first_key), end, &g) ||
        width_ <= 0) {
        *error = path + ": its first key frame cannot be decoded";
        return false;
    }
    groups_.push_front(std::move(g));
    return true;
}

bool RecordPictures::decode_group(int64_t first, int64_t end, Group* out) {
    out->first = first;
    out->end = end;
    // One empty buffer for each index; those still empty at the end mark pictures that could not
    // be decoded.
    out->pictures.assign(size_t(end - first), {});
    H264Decoder decoder;
    if (!decoder.open(4, nullptr)) return false;
    AvPacketPtr packet(av_packet_alloc());
    std::vector<AvFramePtr> frames;
    auto keep = [&] {
        for (AvFramePtr& f : frames) {
            // The timestamp is the picture's index in the record, sent as pts below, so a late
            // picture still finds its own place.
            const int64_t at = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
            if (at < first || at >= end || f->format != AV_PIX_FMT_YUV420P) continue;
            if (width_ == 0) {
                width_ = f->width;
                height_ = f->height;
            }
            // A picture of another size stays empty, as the planes are later laid out from the one
            // shared size.
            if (f->width != width_ || f->height != height_) continue;
            const size_t luma = size_t(width_) * height_;
            // Chroma is rounded up, so an odd edge keeps its samples: 5 x 3 luma has 3 x 2 chroma.
            const int cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
            const size_t chroma = size_t(cw) * ch;
            std::vector<uint8_t>& y = out->pictures[size_t(at - first)];
            // Y, U and V lie one after the other: 640 x 480 takes 307200 + 2 * 76800 = 460800
            // bytes, or 307200 without colour.
            y.resize(colour_ ? luma + 2 * chroma : luma);
            copy_plane(f->data[0], f->linesize[0], width_, height_, y.data());
            if (colour_) {
                copy_plane(f->data[1], f->linesize[1], cw, ch, y.data() + luma);
                copy_plane(f->data[2], f->linesize[2], cw, ch, y.data() + luma + chroma);
            }
        }
        frames.clear();
    };
    for (int64_t i = first; i < end; ++i) {
        const TripPicture& p = trip_.pictures[size_t(i)];
        // av_new_packet also allocates the zeroed padding that the decoder may read past the data.
        if (av_new_packet(packet.get(), int(p.payload_size)) < 0) return false;
        const bool read = file_.seek(0, p.payload_position()) &&
                          file_.read(packet->data, p.payload_size) == p.payload_size;
        // A unit that cannot be read in full is skipped, and the rest of the group is still tried.
        if (read) decoder.decode(packet->data, size_t(packet->size), i, &frames);
        av_packet_unref(packet.get());
        keep();
    }
    // The threaded decoder still holds the last pictures; without this the end of the group would
    // stay empty.
    decoder.flush(&frames);
    keep();
    return true;
}

// `end` limits a fresh decode; a negative one means up to the next key frame. With keys at 50 and
// 100, index 70 decodes 50 to 99.
const std::vector<uint8_t>* RecordPictures::find(int64_t index, int64_t end) {
    if (index < 0 || index >= count()) return nullptr;
    auto found = groups_.begin();
    for (; found != groups_.end(); ++found)
        if (index >= found->first && index < found->end) break;
    if (found == groups_.end()) {
        // Later pictures depend on earlier ones, so decoding has to begin at the key frame at or
        // before the index.
        int64_t first = index;
        while (first > 0 && !trip_.pictures[size_t(first)].key) --first;
        if (end < 0) {
            end = index + 1;
            while (end < count() && !trip_.pictures[size_t(end)].key) ++end;
        }
        Group g;
        if (!decode_group(first, end, &g)) return nullptr;
        groups_.push_front(std::move(g));
        // The list is ordered by last use, so the back is the group unused for longest. Dropping
        // it invalidates pointers handed out from it.
        if (groups_.size() > kKeptGroups) groups_.pop_back();
        found = groups_.begin();
    } else if (found != groups_.begin()) {
        // Relinks the node without copying, so pointers into the group stay valid.
        groups_.splice(groups_.begin(), groups_, found);
        found = groups_.begin();
    }
    const std::vector<uint8_t>& picture = found->pictures[size_t(index - found->first)];
    return picture.empty() ? nullptr : &picture;
}

// Must follow the layout written by decode_group. Without colour the chroma pointers stay null.
PicturePlanes RecordPictures::planes_of(const std::vector<uint8_t>& picture) const {
    const size_t luma = size_t(width_) * height_;
    const int cw = (width_ + 1) / 2;
    PicturePlanes p;
    p.width = width_;
    p.height = height_;
    p.data[0] = picture.data();
    p.stride[0] = width_;
    if (colour_) {
        p.data[1] = picture.data() + luma;
        p.data[2] = picture.data() + luma + size_t(cw) * ((height_ + 1) / 2);
        p.stride[1] = p.stride[2] = cw;
    }
    return p;
}

bool RecordPictures::luma(int64_t index, const uint8_t** data, int* stride) {
    const std::vector<uint8_t>* picture = find(index, -1);
    if (!picture) return false;
    *data = picture->data();
    *stride = width_;
    return true;
}

bool RecordPictures::picture(int64_t index, PicturePlanes* out) {
    if (!colour_) return false;
    const std::vector<uint8_t>* picture = find(index, -1);
    if (!picture) return false;
    *out = planes_of(*picture);
    return true;
}

bool RecordPictures::key_picture(int64_t index, PicturePlanes* out) {
    if (!colour_ || index < 0 || index >= count() || !trip_.pictures[size_t(index)].key)
        return false;
    // Ending at index + 1 decodes the key frame alone, which is far cheaper than its group. The
    // short group is kept as well, but does not answer for the pictures after it.
    const std::vector<uint8_t>* picture = find(index, index + 1);
    if (!picture) return false;
    *out = planes_of(*picture);
    return true;
}

}  // namespace kov
