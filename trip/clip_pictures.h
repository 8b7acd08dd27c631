#pragma once
// What becomes of a clip's pictures, read in clock order from the key picture at or before its
// start: copied into the file as they are (from that key picture), or decoded, drawn on and
// encoded again (from the exact start).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "trip/clip_export.h"
#include "trip/clip_painter_thread.h"
#include "trip/clip_sources.h"
#include "trip/clip_writer.h"
#include "trip/h264_stream.h"

struct AVPacket;

namespace kov {

class ClipPictures {
public:
    virtual ~ClipPictures() = default;
    // The first picture that goes into the clip (its clock time starts the clip).
    virtual size_t first_out() const = 0;
    // The video stream in the writer, before it starts.
    virtual bool add_stream(ClipWriter& writer, const ClipFirstPicture& first, int frame_rate,
                            ClipResult* failure) = 0;
    // Picture `index` of the timeline with its payload in `packet`, which this empties.
    virtual bool add(size_t index, AVPacket* packet, ClipResult* failure) = 0;
    // Whatever is still held, into the file.
    virtual bool finish(ClipResult* failure) = 0;
};

// The access units copied (lossless), as MP4 wants them: length-prefixed, with their avcC.
class CopiedClipPictures : public ClipPictures {
public:
    CopiedClipPictures(const ClipSources& sources, ClipWriter& writer)
        : sources_(sources), writer_(writer) {}
    size_t first_out() const override { return sources_.range.key_begin; }
    bool add_stream(ClipWriter& writer, const ClipFirstPicture& first, int frame_rate,
                    ClipResult* failure) override;
    bool add(size_t index, AVPacket* packet, ClipResult* failure) override;
    bool finish(ClipResult*) override { return true; }

private:
    const ClipSources& sources_;
    ClipWriter& writer_;
    std::vector<uint8_t> sample_;
};

// Decoded, drawn on (`request.before_painter`, then `request.painter`) and encoded with
// libx264 on the painter's thread.
class EncodedClipPictures : public ClipPictures {
public:
    EncodedClipPictures(const ClipRequest& request, const ClipSources& sources, ClipWriter& writer)
        : request_(request), sources_(sources), writer_(writer) {}
    size_t first_out() const override { return sources_.range.begin; }
    bool add_stream(ClipWriter& writer, const ClipFirstPicture& first, int frame_rate,
                    ClipResult* failure) override;
    bool add(size_t index, AVPacket* packet, ClipResult* failure) override;
    bool finish(ClipResult* failure) override;

private:
    // The decoded pictures to the painter's thread, its packets into the file.
    bool paint_and_encode(std::string* error);

    const ClipRequest& request_;
    const ClipSources& sources_;
    ClipWriter& writer_;
    int64_t start_ms_ = 0;
    H264Decoder decoder_;
    H264Encoder encoder_;
    std::unique_ptr<ClipPainterThread> painter_;  // after encoder_: stopped before it goes
    std::vector<AvFramePtr> frames_;
    std::vector<AvPacketPtr> packets_;
    std::map<int64_t, size_t> by_ms_;  // pictures sent to the decoder, by their clock time
};

}  // namespace kov
