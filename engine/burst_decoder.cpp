#include "engine/burst_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include <sched.h>

#include "engine/ffmpeg_wrapper.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kov {

namespace {

// Past six threads a group of 30 pictures gains little: each picture waits for the rows of
// the one before that it refers to.
constexpr int kMostThreads = 6;

}  // namespace

int BurstDecoder::threads_to_use() {
    // The processors this process may run on, not the machine's: pinned to one, a burst only
    // takes turns with the playing decoder.
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return cores < 2 ? 0 : std::min(cores, kMostThreads);
}

void BurstDecoder::FrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }

BurstDecoder::~BurstDecoder() { close(); }

bool BurstDecoder::open(int threads) {
    close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    std::lock_guard<std::mutex> g(codec_lock());
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_context || !m_packet) {
        avcodec_free_context(&m_context);
        av_packet_free(&m_packet);
        return false;
    }
    // As the playing decoder conceals damage, so does this one: the same pictures either way.
    m_context->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    m_context->thread_count = std::max(threads, 1);
    m_context->thread_type = FF_THREAD_FRAME;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        avcodec_free_context(&m_context);
        av_packet_free(&m_packet);
        return false;
    }
    return true;
}

bool BurstDecoder::send(const uint8_t* data, int32_t size, int64_t tag) {
    if (!m_context || m_pending || !data || size <= 0) return false;
    av_packet_unref(m_packet);
    if (av_new_packet(m_packet, size) < 0) return false;
    std::memcpy(m_packet->data, data, size_t(size));
    m_packet->pts = tag;
    m_packet->dts = tag;
    const int r = avcodec_send_packet(m_context, m_packet);
    if (r == AVERROR(EAGAIN)) {
        m_pending = true;  // sent again once a picture is taken out
        return true;
    }
    av_packet_unref(m_packet);
    return r >= 0;
}

void BurstDecoder::finish() {
    if (!m_context) return;
    // A refused unit goes in before the end; receive() drains the pictures that make room.
    Picture ignored;
    while (m_pending) {
        if (!receive(&ignored)) {
            m_pending = false;  // the decoder neither gives nor takes: the unit is lost
            av_packet_unref(m_packet);
        }
    }
    avcodec_send_packet(m_context, nullptr);
}

bool BurstDecoder::receive(Picture* out) {
    if (!m_context || !out) return false;
    if (!out->frame) out->frame.reset(av_frame_alloc());
    if (!out->frame) return false;
    AVFrame* frame = out->frame.get();
    av_frame_unref(frame);
    const int r = avcodec_receive_frame(m_context, frame);
    if (m_pending && (r == 0 || r == AVERROR(EAGAIN))) {
        if (avcodec_send_packet(m_context, m_packet) != AVERROR(EAGAIN)) {
            m_pending = false;
            av_packet_unref(m_packet);
        }
    }
    if (r < 0) return false;
    for (int i = 0; i < 3; ++i) {
        out->planes[i] = frame->data[i];
        out->strides[i] = frame->linesize[i];
    }
    out->width = frame->width;
    out->height = frame->height;
    out->tag = frame->pts;
    out->concealed = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
    return true;
}

void BurstDecoder::close() {
    if (m_context) {
        std::lock_guard<std::mutex> g(codec_lock());
        avcodec_free_context(&m_context);
    }
    av_packet_free(&m_packet);
    m_pending = false;
}

}  // namespace kov
