/*
 * Draws a moving pattern picture by picture, feeds it to libx264 and collects the packets in
 * memory. Each frame sent is followed by a drain of the packets that are ready, and a final null
 * frame flushes the rest. Without the encoder, or if it does not open, the result is empty.
 */
#include "tests/support/h264_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace kov::test {

// Stays within 40 to 199: x 10, y 20, n 5 gives 65, so 105.
uint8_t pattern_y(int x, int y, int n) { return static_cast<uint8_t>(40 + ((x + 2 * y + 3 * n) % 160)); }

std::vector<H264Packet> encode_h264(int width, int height, int frames, int gop) {
    std::vector<H264Packet> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 30};
    c->framerate = AVRational{30, 1};
    c->gop_size = gop;
    // Without B-frames the packets come out in picture order.
    c->max_b_frames = 0;
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "x264-params", "repeat-headers=1:bframes=0:log=-1", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, p) == 0) {
            out.emplace_back(p->data, p->data + p->size);
            av_packet_unref(p);
        }
    };
    for (int n = 0; n < frames; ++n) {
        // The encoder may still hold a reference to the last picture; this gives the frame its own
        // buffer before it is painted over.
        av_frame_make_writable(f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f->data[0][y * f->linesize[0] + x] = pattern_y(x, y, n);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                // Rows are linesize bytes apart, which can be more than the width.
                f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(100 + n);
                f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(150 - n);
            }
        f->pts = n;
        avcodec_send_frame(c, f);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

}  // namespace kov::test
