#include "trip/clip_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace kov {

bool CopiedClipPictures::add_stream(ClipWriter& writer, const ClipFirstPicture& first,
                                    int frame_rate, ClipResult* failure) {
    // The muxer would rewrite every access unit itself, scanning it a byte at a time.
    const std::vector<uint8_t> avcc = avcc_from_parameter_sets(first.parameter_sets);
    if (avcc.empty()) {
        const std::string& path = sources_.trips[sources_.at(sources_.range.key_begin).record].path;
        return clip_failed(failure, ClipResult::BadInput,
                           path + ": its first key frame has no usable parameter sets");
    }
    std::string why;
    if (!writer.add_copied_video(first.width, first.height, frame_rate, avcc, &why))
        return clip_failed(failure, ClipResult::Failed, why);
    return true;
}

bool CopiedClipPictures::add(size_t index, AVPacket* packet, ClipResult* failure) {
    const ClipPicture& cp = sources_.at(index);
    sample_.clear();
    annexb_to_length_prefixed(packet->data, size_t(packet->size), &sample_);
    av_packet_unref(packet);
    if (av_new_packet(packet, int(sample_.size())) < 0)
        return clip_failed(failure, ClipResult::Failed, "out of memory");
    std::memcpy(packet->data, sample_.data(), sample_.size());
    packet->pts = packet->dts = cp.ms - sources_.at(first_out()).ms;
    packet->duration = cp.duration;
    if (sources_.picture(cp).key) packet->flags |= AV_PKT_FLAG_KEY;
    std::string why;
    if (!writer_.write_picture(packet, &why)) return clip_failed(failure, ClipResult::Failed, why);
    av_packet_unref(packet);
    return true;
}

}  // namespace kov
