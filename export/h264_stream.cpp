/*
 * Wraps libavcodec for decoding H.264 and for encoding it with libx264, and picks the parameter
 * sets out of a byte stream. Both codec classes must be opened before use. Each call hands in one
 * input and then collects everything that is ready, which may be nothing or several items, because
 * the codecs hold pictures back. Draining at the end brings out the rest. Results are appended to
 * the caller's list in owning pointers.
 */
#include "export/h264_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace kov {

// The libav free functions take the address of the pointer in order to null it; here that is only
// the local copy.
void AvFrameDeleter::operator()(AVFrame* f) const { av_frame_free(&f); }
void AvPacketDeleter::operator()(AVPacket* p) const { av_packet_free(&p); }
void AvCodecContextDeleter::operator()(AVCodecContext* c) const { avcodec_free_context(&c); }

std::string av_error_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Returns the first SPS followed by the first PPS, each behind a four-byte start code whatever the
// input used, or an empty list when either is missing. Later sets are ignored.
std::vector<uint8_t> annexb_parameter_sets(const uint8_t* data, size_t size) {
    std::vector<uint8_t> sps, pps;
    // NAL unit boundaries: each unit runs from after its start code to the next start code.
    size_t i = 0;
    auto next_start = [&](size_t from, size_t* code_len) -> size_t {
        for (size_t k = from; k + 2 < size; ++k) {
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1) {
                *code_len = 3;
                // A zero just before 00 00 01 belongs to the start code: 00 00 00 01 67 gives
                // position 0 and length 4, so the unit starts at 4. The check against from keeps
                // the search from reaching back before its start.
                if (k > from && data[k - 1] == 0) {
                    *code_len = 4;
                    return k - 1;
                }
                return k;
            }
        }
        *code_len = 0;
        return size;
    };
    size_t len = 0;
    i = next_start(0, &len);
    while (i < size) {
        const size_t body = i + len;
        size_t next_len = 0;
        size_t end = next_start(body, &next_len);
        // A start code at the very end has no header byte after it.
        if (body < size) {
            // The low five bits of the header byte are the unit type: 0x67 gives 7 (SPS), 0x68
            // gives 8 (PPS).
            const int type = data[body] & 0x1F;
            std::vector<uint8_t>* dest = type == 7 && sps.empty()   ? &sps
                                         : type == 8 && pps.empty() ? &pps
                                                                    : nullptr;
            if (dest) {
                // The search takes one extra zero into the next start code; further padding zeros
                // would otherwise stay in the set.
                size_t e = end;
                while (e > body && data[e - 1] == 0) --e;  // trailing zero bytes
                *dest = {0, 0, 0, 1};
                dest->insert(dest->end(), data + body, data + e);
            }
        }
        i = end;
        len = next_len;
    }
    if (sps.empty() || pps.empty()) return {};
    sps.insert(sps.end(), pps.begin(), pps.end());
    return sps;
}

bool H264Decoder::open(int threads, std::string* error) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        if (error) *error = "libavcodec has no H.264 decoder";
        return false;
    }
    ctx_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    if (!ctx_ || !packet_) {
        if (error) *error = "out of memory";
        return false;
    }
    ctx_->thread_count = threads;
    // Frame threading delays the output by some pictures, so the last ones come only from flush().
    ctx_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0) {
        if (error) *error = "cannot open the H.264 decoder: " + av_error_text(err);
        return false;
    }
    return true;
}

bool H264Decoder::receive(std::vector<AvFramePtr>* out) {
    while (true) {
        AvFramePtr f(av_frame_alloc());
        if (!f) return false;
        const int err = avcodec_receive_frame(ctx_.get(), f.get());
        // EAGAIN means that more input is needed, EOF that draining is complete; neither is an
        // error.
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) continue;  // a damaged picture: passed over
        out->push_back(std::move(f));
    }
}

bool H264Decoder::decode(const uint8_t* data, size_t size, int64_t pts,
                         std::vector<AvFramePtr>* out) {
    // The packet only borrows the caller's bytes for the send; its pointer is cleared afterwards
    // so that it does not outlive them.
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = int(size);
    packet_->pts = pts;
    packet_->dts = pts;
    int err = avcodec_send_packet(ctx_.get(), packet_.get());
    // The decoder takes no input while its output is full, so the finished pictures are collected
    // first and the same packet is sent again.
    if (err == AVERROR(EAGAIN)) {
        if (!receive(out)) return false;
        err = avcodec_send_packet(ctx_.get(), packet_.get());
    }
    packet_->data = nullptr;
    packet_->size = 0;
    // Damaged data does not end the run: the packet is passed over and the pictures that are ready
    // are still returned.
    if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) return false;
    return receive(out);
}

bool H264Decoder::flush(std::vector<AvFramePtr>* out) {
    // A null packet starts draining; the decoder then hands out the pictures it held back.
    avcodec_send_packet(ctx_.get(), nullptr);
    return receive(out);
}

bool H264Encoder::open(const EncoderSettings& s, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        if (error) *error = "libavcodec has no libx264 encoder";
        return false;
    }
    ctx_.reset(avcodec_alloc_context3(codec));
    if (!ctx_) {
        if (error) *error = "out of memory";
        return false;
    }
    ctx_->width = s.width;
    ctx_->height = s.height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Picture times are in milliseconds.
    ctx_->time_base = AVRational{1, 1000};
    ctx_->framerate = AVRational{s.frame_rate > 0 ? s.frame_rate : 30, 1};
    // At most two seconds between key pictures: 60 pictures at 30 per second, which is also the
    // rate assumed when none is given.
    ctx_->gop_size = 2 * (s.frame_rate > 0 ? s.frame_rate : 30);
    ctx_->thread_count = 0;
    // Puts the parameter sets in the context's extradata instead of before the key pictures.
    if (s.global_header) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(ctx_->priv_data, "preset", s.preset, 0);
    av_opt_set(ctx_->priv_data, "crf", std::to_string(s.crf).c_str(), 0);
    av_opt_set(ctx_->priv_data, "x264-params", "log=-1", 0);
    if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0) {
        if (error) *error = "cannot open the H.264 encoder: " + av_error_text(err);
        return false;
    }
    return true;
}

bool H264Encoder::encode(AVFrame* frame, std::vector<AvPacketPtr>* out, std::string* error) {
    // A null frame starts draining. EOF here means that draining had already begun, so it is not
    // reported as a failure.
    int err = avcodec_send_frame(ctx_.get(), frame);
    if (err < 0 && err != AVERROR_EOF) {
        if (error) *error = "encoding failed: " + av_error_text(err);
        return false;
    }
    while (true) {
        AvPacketPtr p(av_packet_alloc());
        err = avcodec_receive_packet(ctx_.get(), p.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) {
            if (error) *error = "encoding failed: " + av_error_text(err);
            return false;
        }
        out->push_back(std::move(p));
    }
}

}  // namespace kov
