/*
 * Reframes H.264 between start codes and length prefixes with plain byte scans, and wraps
 * libavcodec's send and receive calls for decoding and encoding. The avcC record is built by
 * passing the parameter sets through the same length-prefixing as the samples, then checking and
 * repacking the two units. Both codec classes must be opened first. After a send, whatever is
 * ready is appended to the caller's vector, so it may belong to earlier input. A null frame or
 * packet at the end brings out what the codec still holds.
 */
#include "trip/h264_stream.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace kov {

// FFmpeg's free functions take the address of a pointer and null it; here that is only the local
// parameter, as unique_ptr drops its own.
void AvFrameDeleter::operator()(AVFrame* f) const { av_frame_free(&f); }
void AvPacketDeleter::operator()(AVPacket* p) const { av_packet_free(&p); }
void AvCodecContextDeleter::operator()(AVCodecContext* c) const { avcodec_free_context(&c); }

std::string av_error_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

bool encode_frame(AVCodecContext* ctx, AVFrame* frame, const char* what,
                  std::vector<AvPacketPtr>* out, std::string* error) {
    // A null frame puts the encoder into draining mode. AVERROR_EOF means draining had already
    // begun, so a repeated drain is no failure.
    int err = avcodec_send_frame(ctx, frame);
    if (err < 0 && err != AVERROR_EOF) {
        if (error) *error = std::string(what) + ": " + av_error_text(err);
        return false;
    }
    // Reading until EAGAIN or EOF leaves the encoder ready for the next frame; one frame may give
    // no packet or several.
    while (true) {
        AvPacketPtr p(av_packet_alloc());
        err = avcodec_receive_packet(ctx, p.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) {
            if (error) *error = std::string(what) + ": " + av_error_text(err);
            return false;
        }
        out->push_back(std::move(p));
    }
}

// Keeps the first SPS and the first PPS and returns them SPS first, whatever their order in the
// unit; later duplicates are ignored.
std::vector<uint8_t> annexb_parameter_sets(const uint8_t* data, size_t size) {
    std::vector<uint8_t> sps, pps;
    // NAL unit boundaries: each unit runs from after its start code to the next start code.
    size_t i = 0;
    // Reports where a start code begins and whether it has 3 or 4 bytes. For 00 00 00 01 67 the
    // match is at k = 1, the zero before it makes the code 4 long, and 0 is returned, so the body
    // starts at 4. The k > from test keeps the search from reaching back before its own start.
    auto next_start = [&](size_t from, size_t* code_len) -> size_t {
        for (size_t k = from; k + 2 < size; ++k) {
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1) {
                *code_len = 3;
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
        // A start code at the very end of the data has no NAL header byte to read.
        if (body < size) {
            // The low five bits of the header byte are the NAL unit type: 0x67 gives 7 (SPS), 0x68
            // gives 8 (PPS).
            const int type = data[body] & 0x1F;
            std::vector<uint8_t>* dest = type == 7 && sps.empty()   ? &sps
                                         : type == 8 && pps.empty() ? &pps
                                                                    : nullptr;
            if (dest) {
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

namespace {

// The next start code (00 00 01) at or after `from`: its position, `size` when none. memchr
// finds the 01 bytes, which is what makes a copied clip as fast as its reads.
size_t find_start_code(const uint8_t* data, size_t size, size_t from) {
    // The 01 of a start code can be no earlier than two bytes after `from`, which also keeps the
    // two look-back reads inside the searched range.
    size_t k = from + 2;
    while (k < size) {
        const void* one = std::memchr(data + k, 1, size - k);
        if (!one) return size;
        k = size_t(static_cast<const uint8_t*>(one) - data);
        // For 00 00 00 01 the 01 is at 3 and the result is 1, so the extra zero in front counts as
        // the tail of the preceding unit and is trimmed there.
        if (data[k - 1] == 0 && data[k - 2] == 0) return k - 2;
        ++k;
    }
    return size;
}

}  // namespace

// Bytes before the first start code are dropped, and input without a start code appends nothing.
void annexb_to_length_prefixed(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    size_t start = find_start_code(data, size, 0);
    while (start < size) {
        const size_t body = start + 3;
        const size_t next = find_start_code(data, size, body);
        size_t end = next;
        while (end > body && data[end - 1] == 0) --end;  // trailing zeros, a 4-byte code's first
        const size_t n = end - body;
        // Two start codes in a row enclose nothing; a zero-length unit is not written.
        if (n > 0) {
            // Big-endian by shifts, whatever the host's order: n = 300 becomes 00 00 01 2C.
            const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            out->insert(out->end(), len, len + 4);
            out->insert(out->end(), data + body, data + end);
        }
        start = next;
    }
}

std::vector<uint8_t> avcc_from_parameter_sets(const std::vector<uint8_t>& annexb) {
    std::vector<uint8_t> units;
    annexb_to_length_prefixed(annexb.data(), annexb.size(), &units);
    // Exactly an SPS and a PPS, each behind its 4-byte length.
    std::vector<std::pair<size_t, size_t>> nal;  // offset, size
    // Walks the lengths just written, so each step lands on the next length or on the end of
    // `units`.
    for (size_t at = 0; at + 4 <= units.size();) {
        const size_t n = size_t(units[at]) << 24 | size_t(units[at + 1]) << 16 |
                         size_t(units[at + 2]) << 8 | units[at + 3];
        nal.emplace_back(at + 4, n);
        at += 4 + n;
    }
    // The SPS needs 4 bytes because bytes 1 to 3 are copied into the record, and both sizes must
    // fit the record's 16-bit length fields. The order is fixed too: SPS, then PPS.
    if (nal.size() != 2 || nal[0].second < 4 || nal[1].second < 1 || nal[0].second > 0xFFFF ||
        nal[1].second > 0xFFFF || (units[nal[0].first] & 0x1F) != 7 ||
        (units[nal[1].first] & 0x1F) != 8)
        return {};
    const uint8_t* sps = units.data() + nal[0].first;
    const uint8_t* pps = units.data() + nal[1].first;
    // Version 1, then profile, compatibility and level from the SPS. 0xFF holds reserved bits and
    // "length size minus one" = 3, matching the 4-byte prefixes of the samples; 0xE1 holds
    // reserved bits and a count of one SPS. A 25-byte SPS gets the length 00 19.
    std::vector<uint8_t> avcc = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1,
                                 uint8_t(nal[0].second >> 8), uint8_t(nal[0].second)};
    avcc.insert(avcc.end(), sps, sps + nal[0].second);
    avcc.push_back(1);
    avcc.push_back(uint8_t(nal[1].second >> 8));
    avcc.push_back(uint8_t(nal[1].second));
    avcc.insert(avcc.end(), pps, pps + nal[1].second);
    return avcc;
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
    // Frame threading delays output, which is why flush is needed after the last unit.
    ctx_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (int err = avcodec_open2(ctx_.get(), codec, nullptr); err < 0) {
        if (error) *error = "cannot open the H.264 decoder: " + av_error_text(err);
        return false;
    }
    return true;
}

// Takes pictures until the decoder wants more input or is drained; false only when a frame cannot
// be allocated.
bool H264Decoder::receive(std::vector<AvFramePtr>* out) {
    while (true) {
        AvFramePtr f(av_frame_alloc());
        if (!f) return false;
        const int err = avcodec_receive_frame(ctx_.get(), f.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
        if (err < 0) continue;  // a damaged picture: passed over
        out->push_back(std::move(f));
    }
}

bool H264Decoder::decode(const uint8_t* data, size_t size, int64_t pts,
                         std::vector<AvFramePtr>* out) {
    // The packet only borrows the caller's bytes. As it has no reference-counted buffer,
    // libavcodec copies what it needs to keep, so the caller may reuse the memory after the call.
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = int(size);
    packet_->pts = pts;
    packet_->dts = pts;
    int err = avcodec_send_packet(ctx_.get(), packet_.get());
    // The decoder takes no input until its finished pictures are fetched; they go to `out` and the
    // same unit is sent again.
    if (err == AVERROR(EAGAIN)) {
        if (!receive(out)) return false;
        err = avcodec_send_packet(ctx_.get(), packet_.get());
    }
    // packet_ lives on between calls and must not keep a pointer into the caller's buffer.
    packet_->data = nullptr;
    packet_->size = 0;
    if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) return false;
    return receive(out);
}

bool H264Decoder::flush(std::vector<AvFramePtr>* out) {
    // The null packet starts draining; after that this context takes no more units.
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
    ctx_->time_base = AVRational{1, 1000};
    ctx_->framerate = AVRational{s.frame_rate > 0 ? s.frame_rate : 30, 1};
    // A key frame at least every two seconds of nominal rate: 25 frames a second gives 50.
    ctx_->gop_size = 2 * (s.frame_rate > 0 ? s.frame_rate : 30);
    ctx_->thread_count = 0;
    // Puts the parameter sets in the context's extradata, from where a muxer can copy them into
    // its header.
    if (s.global_header) ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Preset and crf are libx264's private options, so they are set on priv_data, and before
    // avcodec_open2, which reads them.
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
    return encode_frame(ctx_.get(), frame, "encoding failed", out, error);
}

}  // namespace kov
