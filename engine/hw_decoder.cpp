/*
 * Chooses between VA-API and software decoding for the process and moves device pictures into
 * memory. The settings, the listeners and one shared device sit in a single State under one mutex;
 * opening a decoder reads the mode and the test hook there, opens the device if needed and takes a
 * reference to it. The decoder then works without the mutex: Attach wires the device into a codec
 * context, OnDevice tells where a picture lives, and Download brings one back.
 */
#include "engine/hw_decoder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace kov {

namespace {

// Helpers ending in _locked expect the caller to hold `lock`; it is not recursive, so they must
// not take it again. An empty mode or hook means that no setter has run and the environment has
// not been read yet.
struct State {
    std::mutex lock;
    std::optional<HwDecodeMode> mode;  // unset: KOV_HWDEC, else auto
    std::optional<HwDecodeTestHook> hook;  // unset: KOV_HWDEC_TEST
    std::optional<DecoderChoice> last;
    std::map<int, std::function<void(const DecoderChoice&)>> listeners;
    int next_id = 1;
    // The device, opened once for the mode it was opened for and shared by every decoder.
    bool device_tried = false;
    HwDecodeMode device_mode = HwDecodeMode::kAuto;
    AVBufferRef* device = nullptr;
    std::string device_reason;
    ~State() {
        if (device) av_buffer_unref(&device);  // kept until exit
    }
};

State& state() {
    static State s;
    return s;
}

HwDecodeMode mode_locked(State& s) {
    // The environment is read on first need and the result stored, so later changes to the
    // variable have no effect, and a mode set earlier wins over it.
    if (!s.mode) {
        const char* env = std::getenv("KOV_HWDEC");
        s.mode = env ? ParseHwDecodeMode(env).value_or(HwDecodeMode::kAuto) : HwDecodeMode::kAuto;
    }
    return *s.mode;
}

HwDecodeTestHook hook_locked(State& s) {
    if (!s.hook) {
        HwDecodeTestHook h;
        const char* env = std::getenv("KOV_HWDEC_TEST");
        const std::string text = env ? env : "";
        const std::string fails_at = "stand-in-fails-at=";
        if (text == "stand-in") {
            h.stand_in = true;
        } else if (text.rfind(fails_at, 0) == 0) {
            h.stand_in = true;
            h.fail_at = std::strtol(text.c_str() + fails_at.size(), nullptr, 10);
        }
        s.hook = h;
    }
    return *s.hook;
}

// The first DRM render node, or the one KOV_VAAPI_DEVICE names; empty when there is none.
std::string render_node() {
    if (const char* named = std::getenv("KOV_VAAPI_DEVICE"); named && *named) return named;
    std::error_code ec;
    for (int minor = 128; minor < 192; ++minor) {
        const std::string path = "/dev/dri/renderD" + std::to_string(minor);
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Opens the shared device for `mode` unless that was tried already; the reason says what was
// used or why nothing was.
void open_device_locked(State& s, HwDecodeMode mode) {
    // A failed attempt counts as tried too: the device stays null and the stored reason is given
    // again, without another probe, until the mode is set anew.
    if (s.device_tried && s.device_mode == mode) return;
    if (s.device) av_buffer_unref(&s.device);
    s.device_tried = true;
    s.device_mode = mode;
    const std::string node = render_node();
    if (node.empty() && mode == HwDecodeMode::kAuto) {
        s.device_reason = "no VA-API device (no /dev/dri/renderD* node)";
        return;
    }
    const int r = av_hwdevice_ctx_create(&s.device, AV_HWDEVICE_TYPE_VAAPI,
                                         node.empty() ? nullptr : node.c_str(), nullptr, 0);
    const std::string where = node.empty() ? "the default display" : node;
    if (r < 0) {
        s.device = nullptr;
        s.device_reason = "VA-API device " + where + " could not be opened: " + av_error_text(r);
        return;
    }
    s.device_reason = "VA-API on " + where;
}

// libavcodec calls this with the formats it can produce, ended by AV_PIX_FMT_NONE. The VA-API
// entry is taken wherever it stands in the list; a software answer shows later as OnDevice being
// false.
AVPixelFormat pick_vaapi(AVCodecContext*, const AVPixelFormat* formats) {
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_VAAPI) return *f;
    // The device cannot take this stream: the first software format, decoded by the library.
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
        if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL)) return *f;
    }
    return AV_PIX_FMT_NONE;
}

// NV12 (luma, then interleaved Cb/Cr) into the separate planes the colour converter reads.
bool split_nv12(const AVFrame* nv12, AVFrame* out) {
    out->format = AV_PIX_FMT_YUV420P;
    out->width = nv12->width;
    out->height = nv12->height;
    if (av_frame_get_buffer(out, 0) < 0) return false;
    // Rows are copied one at a time because the two frames may pad their lines differently; only
    // the visible width is moved.
    for (int y = 0; y < nv12->height; ++y)
        std::memcpy(out->data[0] + y * out->linesize[0], nv12->data[0] + y * nv12->linesize[0],
                    size_t(nv12->width));
    // Chroma sizes round up so that an odd edge keeps its colour: a 5 x 3 picture has 3 x 2 chroma
    // samples.
    const int cw = (nv12->width + 1) / 2, ch = (nv12->height + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        const uint8_t* uv = nv12->data[1] + y * nv12->linesize[1];
        uint8_t* u = out->data[1] + y * out->linesize[1];
        uint8_t* v = out->data[2] + y * out->linesize[2];
        for (int x = 0; x < cw; ++x) {
            u[x] = uv[2 * x];
            v[x] = uv[2 * x + 1];
        }
    }
    return true;
}

}  // namespace

std::optional<HwDecodeMode> ParseHwDecodeMode(std::string_view text) {
    if (text == "auto") return HwDecodeMode::kAuto;
    if (text == "vaapi") return HwDecodeMode::kVaapi;
    if (text == "no") return HwDecodeMode::kNo;
    return std::nullopt;
}

const char* HwDecodeModeName(HwDecodeMode mode) {
    switch (mode) {
        case HwDecodeMode::kAuto: return "auto";
        case HwDecodeMode::kVaapi: return "vaapi";
        case HwDecodeMode::kNo: return "no";
    }
    return "auto";
}

void SetHwDecodeMode(HwDecodeMode mode) {
    std::lock_guard<std::mutex> g(state().lock);
    state().mode = mode;
    state().last.reset();
    state().device_tried = false;  // the device is looked for again
}

HwDecodeMode GetHwDecodeMode() {
    std::lock_guard<std::mutex> g(state().lock);
    return mode_locked(state());
}

void SetHwDecodeTestHook(const HwDecodeTestHook& hook) {
    std::lock_guard<std::mutex> g(state().lock);
    state().hook = hook;
    state().last.reset();
}

int AddDecoderListener(std::function<void(const DecoderChoice&)> listener) {
    std::lock_guard<std::mutex> g(state().lock);
    const int id = state().next_id++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void RemoveDecoderListener(int id) {
    std::lock_guard<std::mutex> g(state().lock);
    state().listeners.erase(id);
}

void ReportDecoderChoice(const DecoderChoice& choice) {
    std::vector<std::function<void(const DecoderChoice&)>> listeners;
    {
        std::lock_guard<std::mutex> g(state().lock);
        state().last = choice;
        for (const auto& [id, l] : state().listeners) listeners.push_back(l);
    }
    // Called from a copy and after the lock is released, so a listener may add or remove listeners
    // without deadlock; a removal made meanwhile takes effect from the next report.
    for (const auto& l : listeners) l(choice);
}

DecoderChoice CurrentDecoderChoice() {
    {
        std::lock_guard<std::mutex> g(state().lock);
        if (state().last) return *state().last;
    }
    std::string reason;
    // The inner block has released the lock by now, which Open takes itself. The probe decoder is
    // dropped on return, and its answer is not stored as the last report.
    const std::unique_ptr<HwDecoder> hw = HwDecoder::Open(&reason);
    return hw ? DecoderChoice{"vaapi", hw->reason()} : DecoderChoice{"software", reason};
}

std::unique_ptr<HwDecoder> HwDecoder::Open(std::string* reason) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const HwDecodeMode mode = mode_locked(s);
    if (mode == HwDecodeMode::kNo) {
        if (reason) *reason = "hardware decoding is off (--hwdec no)";
        return nullptr;
    }
    const HwDecodeTestHook hook = hook_locked(s);
    // From here on an early return also frees whichever frames were allocated, through the
    // destructor, where av_frame_free accepts null.
    std::unique_ptr<HwDecoder> hw(new HwDecoder);
    hw->m_copy = av_frame_alloc();
    hw->m_nv12 = av_frame_alloc();
    if (!hw->m_copy || !hw->m_nv12) {
        if (reason) *reason = "out of memory";
        return nullptr;
    }
    if (hook.stand_in) {
        hw->m_stand_in = true;
        hw->m_fail_at = hook.fail_at;
        hw->m_reason = "test stand-in for a VA-API device (software pictures)";
        return hw;
    }
    open_device_locked(s, mode);
    if (!s.device) {
        if (reason) *reason = s.device_reason;
        return nullptr;
    }
    // A separate reference keeps the device alive for this decoder even when a new mode makes
    // open_device_locked drop the shared one.
    hw->m_device = av_buffer_ref(s.device);
    if (!hw->m_device) {
        if (reason) *reason = "out of memory";
        return nullptr;
    }
    hw->m_reason = s.device_reason;
    return hw;
}

HwDecoder::~HwDecoder() {
    av_frame_free(&m_copy);
    av_frame_free(&m_nv12);
    if (m_device) av_buffer_unref(&m_device);
}

void HwDecoder::Attach(AVCodecContext* context) {
    if (!m_device) return;  // the stand-in decodes in software
    // The context receives a reference of its own, which libavcodec releases with the context, so
    // the context can outlive this object.
    context->hw_device_ctx = av_buffer_ref(m_device);
    context->get_format = pick_vaapi;
}

bool HwDecoder::OnDevice(const AVFrame* decoded) const {
    return m_stand_in || (decoded && decoded->format == AV_PIX_FMT_VAAPI && decoded->hw_frames_ctx);
}

const AVFrame* HwDecoder::Download(const AVFrame* decoded, std::string* error) {
    // Counted before the outcome is known, so with m_fail_at = 2 the third call fails and the
    // calls after it take the normal path.
    const long picture = m_pictures++;
    if (m_fail_at && picture == *m_fail_at) {
        if (error) *error = "test hook: the copy of picture " + std::to_string(picture) + " failed";
        return nullptr;
    }
    av_frame_unref(m_copy);
    if (m_stand_in) {
        if (av_frame_ref(m_copy, decoded) < 0) {
            if (error) *error = "out of memory";
            return nullptr;
        }
        return m_copy;
    }
    // 4:2:0 planes straight from the device when its driver offers them, else its NV12 split.
    m_copy->format = AV_PIX_FMT_YUV420P;
    // The format set above is a request; if the transfer refuses it, the unset format of m_nv12
    // lets the library pick one the device supports.
    if (av_hwframe_transfer_data(m_copy, decoded, 0) == 0) return m_copy;
    av_frame_unref(m_copy);
    av_frame_unref(m_nv12);
    const int r = av_hwframe_transfer_data(m_nv12, decoded, 0);
    if (r < 0) {
        if (error) *error = "copying the picture from the device failed: " + av_error_text(r);
        return nullptr;
    }
    if (m_nv12->format == AV_PIX_FMT_YUV420P) {
        av_frame_move_ref(m_copy, m_nv12);
        return m_copy;
    }
    if (m_nv12->format != AV_PIX_FMT_NV12 || !split_nv12(m_nv12, m_copy)) {
        const char* name = av_get_pix_fmt_name(AVPixelFormat(m_nv12->format));
        if (error) *error = std::string("the device gives pictures as ") + (name ? name : "?");
        return nullptr;
    }
    return m_copy;
}

}  // namespace kov
