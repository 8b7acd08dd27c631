/*
 * Converts 16-bit samples to float, gathers them in pending_ until a full encoder frame is there,
 * and hands out the resulting packets. open must succeed before encode, which takes any number of
 * samples per call, and finish comes last. Timestamps count the samples sent in earlier frames, so
 * they do not depend on how the input is cut up.
 */
#include "trip/aac_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstring>

namespace kov {

bool AacEncoder::open(bool global_header, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        if (error) *error = "libavcodec has no AAC encoder";
        return false;
    }
    ctx_.reset(avcodec_alloc_context3(codec));
    frame_.reset(av_frame_alloc());
    if (!ctx_ || !frame_) {
        if (error) *error = "out of memory";
        return false;
    }
    ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx_->sample_rate = kSampleRate;
    av_channel_layout_default(&ctx_->ch_layout, 1);
    ctx_->bit_rate = 24000;
    ctx_->time_base = AVRational{1, kSampleRate};
    // Puts the codec configuration in the context's extradata, as containers such as MP4 need; the
    // flag has to be set before the encoder is opened.
    if (global_header) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fast coder: a tenth of the default's time, and 8 kHz speech-band sound loses
    // nothing audible by it.
    av_opt_set(ctx_->priv_data, "aac_coder", "fast", 0);
    if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0) {
        if (error) *error = "cannot open the AAC encoder: " + av_error_text(err);
        return false;
    }
    // Set up after avcodec_open2 because frame_size is known only then; it sizes the buffer for
    // one full frame.
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->nb_samples = ctx_->frame_size;
    frame_->sample_rate = kSampleRate;
    av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
    if (int err = av_frame_get_buffer(frame_.get(), 0); err < 0) {
        if (error) *error = "cannot allocate sound frames: " + av_error_text(err);
        return false;
    }
    return true;
}

bool AacEncoder::send(AVFrame* frame, std::vector<AvPacketPtr>* out, std::string* error) {
    return encode_frame(ctx_.get(), frame, "sound encoding failed", out, error);
}

bool AacEncoder::encode(const int16_t* samples, size_t count, std::vector<AvPacketPtr>* out,
                        std::string* error) {
    samples_in_ += int64_t(count);
    for (size_t i = 0; i < count; ++i) pending_.push_back(samples[i] / 32768.0f);
    const size_t n = size_t(ctx_->frame_size);
    size_t used = 0;
    // With a frame size of 1024, 2500 samples in the first call give two frames, at pts 0 and
    // 1024, and 452 wait for the next call.
    while (pending_.size() - used >= n) {
        // The encoder may still hold the buffer from the last send; this gives the frame its own
        // before the samples are overwritten.
        if (av_frame_make_writable(frame_.get()) < 0) {
            if (error) *error = "out of memory";
            return false;
        }
        std::memcpy(frame_->data[0], pending_.data() + used, n * sizeof(float));
        frame_->nb_samples = int(n);
        frame_->pts = next_pts_;
        next_pts_ += int64_t(n);
        used += n;
        if (!send(frame_.get(), out, error)) return false;
    }
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(used));
    return true;
}

bool AacEncoder::finish(std::vector<AvPacketPtr>* out, std::string* error) {
    if (!pending_.empty()) {
        if (av_frame_make_writable(frame_.get()) < 0) return false;
        // The last frame may be short: the encoder takes fewer samples at the end.
        std::memcpy(frame_->data[0], pending_.data(), pending_.size() * sizeof(float));
        frame_->nb_samples = int(pending_.size());
        frame_->pts = next_pts_;
        next_pts_ += int64_t(pending_.size());
        pending_.clear();
        if (!send(frame_.get(), out, error)) return false;
    }
    // A null frame tells the encoder that the sound has ended, so it gives out the packets it
    // still holds; no samples can follow.
    return send(nullptr, out, error);
}

}  // namespace kov
