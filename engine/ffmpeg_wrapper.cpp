#include "engine/ffmpeg_wrapper.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace kov {

std::mutex& codec_lock() {
    static std::mutex lock;
    return lock;
}

CFFMpegWrapper::CFFMpegWrapper() = default;

CFFMpegWrapper::~CFFMpegWrapper() {
    // The transform closes under the codec lock before deleting; this only keeps a wrapper that
    // was never closed from leaking.
    close_codec();
}

bool CFFMpegWrapper::open_codec(bool /*option*/) {
    close_codec();
    // The library's messages are diagnostics nobody reads; the decoder conceals damage silently.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    if (m_codec_choice != 0)
        return false;
    m_codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!m_codec)
        return false;
    m_context = avcodec_alloc_context3(m_codec);
    m_picture = av_frame_alloc();
    if (!m_context || !m_picture) {
        close_codec();
        return false;
    }
#if defined(AV_CODEC_CAP_TRUNCATED) && defined(AV_CODEC_FLAG_TRUNCATED)
    // Older libraries: let the decoder find picture ends itself when it can.
    if (m_codec->capabilities & AV_CODEC_CAP_TRUNCATED)
        m_context->flags |= AV_CODEC_FLAG_TRUNCATED;
#endif
    // A picture per packet, no reordering delay (this also keeps frame threading off).
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_context->thread_count = 1;
    m_context->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    if (avcodec_open2(m_context, m_codec, nullptr) < 0) {
        close_codec();
        return false;
    }
    return true;
}

// Takes the next decoded picture, if there is one, into call.
bool CFFMpegWrapper::receive(DecodeCall* call) {
    const int r = avcodec_receive_frame(m_context, m_picture);
    if (r == 0) {
        call->got_picture = 1;
        for (int i = 0; i < 4; ++i) {
            call->planes[i] = m_picture->data[i];
            call->strides[i] = m_picture->linesize[i];
        }
        return true;
    }
    call->got_picture = 0;
    for (int i = 0; i < 4; ++i) {
        call->planes[i] = nullptr;
        call->strides[i] = 0;
    }
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
}

bool CFFMpegWrapper::decode_frame(DecodeCall* call) {
    if (!m_codec || !m_context || !m_picture || !call || call->size < 8 || !call->data)
        return false;
    m_context->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;

    // The previous picture goes back to the decoder only now, so its planes stayed valid.
    av_frame_unref(m_picture);

    // A packet without its own buffer is copied by the library into a padded one, so the
    // caller's data needs no padding of its own.
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        call->consumed = call->size;
        return false;
    }
    packet->data = const_cast<uint8_t*>(call->data);
    packet->size = call->size;
    int r = avcodec_send_packet(m_context, packet);
    bool pending = false;
    if (r == AVERROR(EAGAIN)) {
        // A picture is still waiting (a packet that gave two): hand that one out now and queue
        // this packet behind it.
        pending = true;
        r = 0;
    }
    call->consumed = call->size;  // a whole access unit per call
    if (r < 0) {
        av_packet_free(&packet);
        call->got_picture = 0;
        return false;
    }
    const bool ok = receive(call);
    if (pending && ok)
        avcodec_send_packet(m_context, packet);
    av_packet_free(&packet);
    if (!ok)
        return false;
    call->width = m_context->width;
    call->height = m_context->height;
    return true;
}

bool CFFMpegWrapper::close_codec() {
    if (m_context)
        avcodec_free_context(&m_context);  // closes the codec
    if (m_picture)
        av_frame_free(&m_picture);
    m_codec = nullptr;
    return true;
}

}  // namespace kov
