#pragma once
// Hardware decoding through VA-API: the process-wide choice (--hwdec, KOV_HWDEC), the device,
// and the copy of each decoded picture back into memory for the colour conversion. The
// decoder (CFFMpegWrapper) uses it when it opens and falls back to software on any failure.
//
// To try it on a machine with a GPU: `kovtool play FILE --hwdec vaapi` prints which decoder
// was used and why; KOV_VAAPI_DEVICE=/dev/dri/renderD129 picks another render node.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;

namespace kov {

enum class HwDecodeMode {
    kAuto,   // VA-API on the first render node when there is one, else software
    kVaapi,  // VA-API on the render node, else on libva's default display; else software
    kNo,     // software only
};

std::optional<HwDecodeMode> ParseHwDecodeMode(std::string_view text);  // auto | vaapi | no
const char* HwDecodeModeName(HwDecodeMode mode);

// The choice for decoders opened from now on. Until it is set: KOV_HWDEC, else auto (an
// unknown KOV_HWDEC value counts as auto).
void SetHwDecodeMode(HwDecodeMode mode);
HwDecodeMode GetHwDecodeMode();

// Which decoder the pictures come from, and why: each decoder reports when it opens and when
// it falls back to software.
struct DecoderChoice {
    std::string decoder;  // "vaapi" or "software"
    std::string reason;
    bool fall_back = false;  // a change while decoding, not the choice made at open
    bool operator==(const DecoderChoice&) const = default;
};

// Listeners are called on the thread of the decoder that reports (never under its locks);
// the returned id removes one.
int AddDecoderListener(std::function<void(const DecoderChoice&)> listener);
void RemoveDecoderListener(int id);
void ReportDecoderChoice(const DecoderChoice& choice);
// The last choice reported, or, when no decoder has opened yet, the one a decoder opened now
// would make (the device is opened once per process and kept).
DecoderChoice CurrentDecoderChoice();

// Test hook for machines without a GPU: a stand-in for the device whose "hardware" pictures
// are the software decoder's, so the fall-back can be driven. fail_at: the picture (counted
// from 0 over the stand-in's life) whose copy back fails; nullopt never. Also set by
// KOV_HWDEC_TEST=stand-in or stand-in-fails-at=N. reset() turns it off.
struct HwDecodeTestHook {
    bool stand_in = false;
    std::optional<long> fail_at;
};
void SetHwDecodeTestHook(const HwDecodeTestHook& hook);

// One stream's hardware decoding: the device attached to a codec context, and the copy back.
class HwDecoder {
public:
    // The decoder the setting asks for, or nullptr with the reason software is used.
    static std::unique_ptr<HwDecoder> Open(std::string* reason);
    ~HwDecoder();
    HwDecoder(const HwDecoder&) = delete;
    HwDecoder& operator=(const HwDecoder&) = delete;

    const std::string& reason() const { return m_reason; }  // why this decoder was chosen

    // Before avcodec_open2: hands the device to the context and asks for hardware pictures.
    void Attach(AVCodecContext* context);
    // Whether `decoded` lives on the device (else the library decoded it in software).
    bool OnDevice(const AVFrame* decoded) const;
    // Copies a picture on the device into memory as 8-bit 4:2:0 planes (owned here, valid
    // until the next call); nullptr with the error when the copy fails.
    const AVFrame* Download(const AVFrame* decoded, std::string* error);

private:
    HwDecoder() = default;

    AVBufferRef* m_device = nullptr;  // our reference to the shared device; null for the stand-in
    AVFrame* m_copy = nullptr;        // the picture copied back
    AVFrame* m_nv12 = nullptr;        // the device's own layout, when it cannot give 4:2:0 planes
    bool m_stand_in = false;
    std::optional<long> m_fail_at;
    long m_pictures = 0;
    std::string m_reason;
};

}  // namespace kov
