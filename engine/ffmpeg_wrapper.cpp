#include "engine/ffmpeg_wrapper.h"

#include "engine/hw_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace kov {

std::mutex& codec_lock() {
    static std::mutex lock;
    return lock;
}

namespace {

// Longest stretch kept for a re-decode; past it, software starts at the next key picture.
constexpr size_t kMaxKeptBytes = size_t(64) << 20;

// Whether the access unit holds an IDR slice (NAL unit type 5).
bool holds_idr(const uint8_t* data, int32_t size) {
    for (int32_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if ((data[i + 3] & 0x1f) == 5) return true;
            i += 2;
        }
    }
    return false;
}

bool is_key_picture(const AVFrame* frame) {
#ifdef AV_FRAME_FLAG_KEY
    return frame->flags & AV_FRAME_FLAG_KEY;
#else
    return frame->key_frame;
#endif
}

}  // namespace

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
    std::string reason;
    std::unique_ptr<HwDecoder> hw = HwDecoder::Open(&reason);
    if (hw && !open_context(hw.get())) {
        hw.reset();
        reason = "the VA-API decoder could not be opened";
    }
    if (!hw && !open_context(nullptr)) {
        close_codec();
        return false;
    }
    m_hw = std::move(hw);
    ReportDecoderChoice(m_hw ? DecoderChoice{"vaapi", m_hw->reason()}
                             : DecoderChoice{"software", reason});
    return true;
}

bool CFFMpegWrapper::open_context(HwDecoder* hw) {
    m_codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!m_codec)
        return false;
    m_context = avcodec_alloc_context3(m_codec);
    if (!m_picture)
        m_picture = av_frame_alloc();
    if (!m_context || !m_picture)
        return false;
#if defined(AV_CODEC_CAP_TRUNCATED) && defined(AV_CODEC_FLAG_TRUNCATED)
    // Older libraries: let the decoder find picture ends itself when it can.
    if (m_codec->capabilities & AV_CODEC_CAP_TRUNCATED)
        m_context->flags |= AV_CODEC_FLAG_TRUNCATED;
#endif
    // A picture per packet, no reordering delay (this also keeps frame threading off).
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_context->thread_count = 1;
    m_context->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    if (hw)
        hw->Attach(m_context);
    if (avcodec_open2(m_context, m_codec, nullptr) < 0) {
        avcodec_free_context(&m_context);
        return false;
    }
    return true;
}

// Takes the next decoded picture, if there is one, into call. On hardware a failed copy back
// returns false with hw_error set.
bool CFFMpegWrapper::receive(DecodeCall* call, std::string* hw_error) {
    const int r = avcodec_receive_frame(m_context, m_picture);
    const AVFrame* shown = m_picture;
    if (r == 0 && m_hw) {
        if (m_hw->OnDevice(m_picture)) {
            shown = m_hw->Download(m_picture, hw_error);
        } else {
            // The device does not take this stream, so the library decodes it in software.
            m_hw.reset();
            m_since_key.clear();
            m_since_key_bytes = 0;
            ReportDecoderChoice({"software", "the VA-API device does not decode this stream", true});
        }
    }
    if (r == 0 && shown) {
        call->got_picture = 1;
        for (int i = 0; i < 4; ++i) {
            call->planes[i] = shown->data[i];
            call->strides[i] = shown->linesize[i];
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
    if (!m_hw)
        return decode_packet(call, nullptr);
    keep_for_fallback(*call);
    std::string error;
    if (decode_packet(call, &error)) {
        // A key picture the stream marks without an IDR slice starts the stretch too.
        if (m_hw && call->got_picture && is_key_picture(m_picture) && m_since_key.size() > 1) {
            m_since_key.erase(m_since_key.begin(), m_since_key.end() - 1);
            m_since_key_bytes = m_since_key.back().size();
        }
        return true;
    }
    if (!m_hw)  // the stream was found not to be the device's, and this unit is bad data
        return false;
    fall_back_to_software(error.empty() ? "the device rejected an access unit" : error);
    if (!m_context)
        return false;
    return decode_packet(call, nullptr);
}

bool CFFMpegWrapper::decode_packet(DecodeCall* call, std::string* hw_error) {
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
    const bool ok = receive(call, hw_error);
    if (pending && ok)
        avcodec_send_packet(m_context, packet);
    av_packet_free(&packet);
    if (!ok)
        return false;
    call->width = m_context->width;
    call->height = m_context->height;
    return true;
}

void CFFMpegWrapper::keep_for_fallback(const DecodeCall& call) {
    const size_t size = size_t(call.size);
    if (holds_idr(call.data, call.size) || m_since_key_bytes + size > kMaxKeptBytes) {
        m_since_key.clear();
        m_since_key_bytes = 0;
    }
    m_since_key.emplace_back(call.data, call.data + size);
    m_since_key_bytes += size;
}

void CFFMpegWrapper::fall_back_to_software(const std::string& why) {
    std::vector<std::vector<uint8_t>> replay = std::move(m_since_key);
    m_since_key.clear();
    m_since_key_bytes = 0;
    avcodec_free_context(&m_context);
    av_frame_unref(m_picture);
    m_hw.reset();
    if (!open_context(nullptr)) {
        ReportDecoderChoice({"software", "VA-API failed (" + why + ") and software could not open", true});
        return;
    }
    // The units before the one that failed (the last one kept) go through software again,
    // their pictures (shown already) dropped, so that the failed one decodes as it should.
    if (!replay.empty())
        replay.pop_back();
    AVPacket* packet = av_packet_alloc();
    for (size_t i = 0; packet && i < replay.size(); ++i) {
        packet->data = replay[i].data();
        packet->size = int(replay[i].size());
        int r = avcodec_send_packet(m_context, packet);
        while (avcodec_receive_frame(m_context, m_picture) == 0)
            av_frame_unref(m_picture);
        if (r == AVERROR(EAGAIN))
            avcodec_send_packet(m_context, packet);
    }
    while (avcodec_receive_frame(m_context, m_picture) == 0)
        av_frame_unref(m_picture);
    av_packet_free(&packet);
    ReportDecoderChoice({"software", "VA-API failed (" + why + "); software from the last key picture", true});
}

bool CFFMpegWrapper::close_codec() {
    if (m_context)
        avcodec_free_context(&m_context);  // closes the codec
    if (m_picture)
        av_frame_free(&m_picture);
    m_hw.reset();
    m_since_key.clear();
    m_since_key_bytes = 0;
    m_codec = nullptr;
    return true;
}

}  // namespace kov
