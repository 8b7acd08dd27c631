/*
 * Produces the RGB image of a single picture. Decoding starts at the nearest key picture at or
 * before it and runs forward, with each picture's index passed as its timestamp so that the wanted
 * frame can be recognised when it comes out. The overlay is burnt into the decoded YUV planes
 * before they are converted, so it ends up in the image.
 */
#include "features/export/evidence_still.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <vector>

#include "engine/file_io.h"
#include "features/export/overlay_burner.h"
#include "trip/clip_export.h"
#include "trip/h264_stream.h"

namespace kov {

namespace {

uchar clamp8(int v) { return uchar(std::clamp(v, 0, 255)); }

// BT.601 limited range, as the player's colour converter shows the recorder's pictures.
QImage RgbFromYuv420(const AVFrame* f) {
    QImage out(f->width, f->height, QImage::Format_RGB888);
    for (int y = 0; y < f->height; ++y) {
        const uint8_t* py = f->data[0] + y * f->linesize[0];
        // Chroma has half the size both ways: rows 0 and 1 share chroma row 0, as do columns.
        const uint8_t* pu = f->data[1] + (y / 2) * f->linesize[1];
        const uint8_t* pv = f->data[2] + (y / 2) * f->linesize[2];
        uchar* row = out.scanLine(y);
        for (int x = 0; x < f->width; ++x) {
            // Fixed point in 1/256 steps, where 298 stands for 1.164 and the added 128 rounds.
            // Luma 16 gives 0, and 235 gives (298 * 219 + 128) >> 8 = 255 with neutral chroma.
            const int c = 298 * (py[x] - 16), d = pu[x / 2] - 128, e = pv[x / 2] - 128;
            row[3 * x] = clamp8((c + 409 * e + 128) >> 8);
            row[3 * x + 1] = clamp8((c - 100 * d - 208 * e + 128) >> 8);
            row[3 * x + 2] = clamp8((c + 516 * d + 128) >> 8);
        }
    }
    return out;
}

}  // namespace

QImage EvidenceStill(FileIO& file, const TripRecord& trip, size_t picture, COverlayBurner& burner,
                     std::string* error) {
    if (picture >= trip.pictures.size()) {
        if (error) *error = trip.path + ": no picture " + std::to_string(picture);
        return {};
    }
    // Without a key picture on the way back, this ends at picture 0.
    size_t key = picture;
    while (key > 0 && !trip.pictures[key].key) --key;
    H264Decoder decoder;
    if (!decoder.open(1, error)) return {};
    std::vector<AvFramePtr> frames;
    std::vector<uint8_t> payload;
    AvFramePtr wanted;
    // Keeps the frame with the wanted timestamp and drops the others, which were needed only as
    // references.
    auto take = [&] {
        for (AvFramePtr& f : frames)
            if (f && f->pts == int64_t(picture)) wanted = std::move(f);
        frames.clear();
    };
    for (size_t i = key; i <= picture && !wanted; ++i) {
        const TripPicture& p = trip.pictures[i];
        // FFmpeg's readers may run past the end of the data, so zeroed padding has to follow the
        // payload.
        payload.assign(p.payload_size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (!file.seek(0, p.payload_position()) ||
            file.read(payload.data(), p.payload_size) != p.payload_size) {
            if (error) *error = trip.path + ": cannot read picture " + std::to_string(i);
            return {};
        }
        // A decoding error only ends the loop; whether the picture was obtained is settled after
        // the flush.
        if (!decoder.decode(payload.data(), p.payload_size, int64_t(i), &frames)) break;
        take();
    }
    if (!wanted) {
        // The decoder may hold frames back, so the wanted one may come out only now.
        decoder.flush(&frames);
        take();
    }
    // The conversion reads three 8-bit planes with halved chroma, so other layouts are refused.
    if (!wanted || (wanted->format != AV_PIX_FMT_YUV420P && wanted->format != AV_PIX_FMT_YUVJ420P)) {
        if (error) *error = trip.path + ": picture " + std::to_string(picture) + " does not decode";
        return {};
    }
    const int strides[3] = {wanted->linesize[0], wanted->linesize[1], wanted->linesize[2]};
    burner.Burn(wanted->data, strides, wanted->width, wanted->height,
                frame_info_for(trip, picture));
    return RgbFromYuv420(wanted.get());
}

}  // namespace kov
