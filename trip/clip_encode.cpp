#include "trip/clip_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <iterator>

namespace kov {

bool EncodedClipPictures::add_stream(ClipWriter& writer, const ClipFirstPicture& first,
                                     int frame_rate, ClipResult* failure) {
    start_ms_ = sources_.at(first_out()).ms;
    EncoderSettings es;
    es.width = first.width;
    es.height = first.height;
    es.frame_rate = frame_rate;
    es.crf = request_.crf;
    std::string why;
    if (!decoder_.open(0, &why) || !encoder_.open(es, &why) ||
        !writer.add_encoded_video(encoder_.context(), &why))
        return clip_failed(failure, ClipResult::Failed, why);
    const ClipRequest& req = request_;
    painter_ = std::make_unique<ClipPainterThread>(
        encoder_, [&req](uint8_t* const planes[3], const int strides[3], int w, int h,
                         const FrameInfo& info, size_t record, size_t picture) {
            if (req.before_painter) req.before_painter(planes, strides, w, h, record, picture);
            if (req.painter) req.painter(planes, strides, w, h, info);
        });
    return true;
}

bool EncodedClipPictures::paint_and_encode(std::string* error) {
    for (AvFramePtr& f : frames_) {
        const int64_t pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        const auto it = by_ms_.find(pts);
        if (it == by_ms_.end() || it->second < sources_.range.begin) continue;
        const ClipPicture& cp = sources_.at(it->second);
        by_ms_.erase(by_ms_.begin(), std::next(it));
        painter_->push(std::move(f), frame_info_for(sources_.trips[cp.record], cp.picture),
                       pts - start_ms_, cp.record, cp.picture);
    }
    frames_.clear();
    std::string why;
    if (!painter_->take(&packets_, &why)) {
        *error = writer_.named(why);
        return false;
    }
    return writer_.write_pictures(&packets_, error);
}

bool EncodedClipPictures::add(size_t index, AVPacket* packet, ClipResult* failure) {
    const ClipPicture& cp = sources_.at(index);
    by_ms_[cp.ms] = index;
    const bool ok = decoder_.decode(packet->data, size_t(packet->size), cp.ms, &frames_);
    av_packet_unref(packet);
    if (!ok)
        return clip_failed(failure, ClipResult::Failed,
                           sources_.trips[cp.record].path + ": decoding failed");
    std::string why;
    if (!paint_and_encode(&why)) return clip_failed(failure, ClipResult::Failed, why);
    return true;
}

bool EncodedClipPictures::finish(ClipResult* failure) {
    decoder_.flush(&frames_);
    std::string why;
    if (!paint_and_encode(&why)) return clip_failed(failure, ClipResult::Failed, why);
    if (!painter_->finish(&packets_, &why))
        return clip_failed(failure, ClipResult::Failed, writer_.named(why));
    if (!writer_.write_pictures(&packets_, &why)) return clip_failed(failure, ClipResult::Failed, why);
    return true;
}

}  // namespace kov
