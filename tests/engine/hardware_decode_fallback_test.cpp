// Hardware decoding falls back to software without losing a picture: at open when there is no
// usable device, and in the middle of a stream when the device fails (driven through the
// device stand-in, as this machine has no GPU).
#include "engine/ffmpeg_wrapper.h"
#include "engine/hw_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "tests/support/h264_stream.h"

namespace kov {
namespace {

using PlaneBytes = std::vector<uint8_t>;
// Twelve pictures with a key picture every five give two full groups and a short one; the failure
// points further down are worked out from these numbers.
constexpr int kWidth = 96, kHeight = 64, kFrames = 12, kGop = 5;

// Every plane's visible bytes, so two pictures compare by content.
PlaneBytes copy_planes(const DecodeCall& c) {
    PlaneBytes v;
    // Planes 1 and 2 are half as wide and half as high, so a 96 x 64 picture gives 6144 + 2 * 1536
    // = 9216 bytes. Rows are copied one by one because a stride may be larger than the width, and
    // padding bytes would make equal pictures compare as different.
    for (int p = 0; p < 3; ++p) {
        const int w = p ? c.width / 2 : c.width, h = p ? c.height / 2 : c.height;
        for (int y = 0; y < h; ++y)
            v.insert(v.end(), c.planes[p] + y * c.strides[p], c.planes[p] + y * c.strides[p] + w);
    }
    return v;
}

// Encodes the stream once for the suite and records decoder reports for each test. The mode, the
// test hook and the environment variable outlive a test, so TearDown puts them back; otherwise one
// test's forced failure would reach the next.
class HardwareFallback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { packets_ = test::encode_h264(kWidth, kHeight, kFrames, kGop); }
    void SetUp() override {
        ASSERT_EQ(packets_.size(), size_t(kFrames)) << "libx264 encoder not available";
        // The callback captures this fixture, so it has to be removed in TearDown before the
        // members it writes to are gone.
        listener_ = AddDecoderListener([this](const DecoderChoice& c) {
            std::lock_guard<std::mutex> g(lock_);
            reports_.push_back(c);
        });
    }
    void TearDown() override {
        RemoveDecoderListener(listener_);
        SetHwDecodeTestHook({});
        SetHwDecodeMode(HwDecodeMode::kAuto);
        unsetenv("KOV_VAAPI_DEVICE");
    }

    // Decodes the stream as the transform does (the first unit three times, its third picture
    // kept) and returns every picture; `on_hardware` says where the wrapper ended.
    std::vector<PlaneBytes> decode_all(bool* on_hardware = nullptr) {
        CFFMpegWrapper codec;
        {
            // The codec lock is held only around opening and closing; the inner scope releases it
            // before the first decode.
            std::lock_guard<std::mutex> hold(codec_lock());
            EXPECT_TRUE(codec.open_codec(false));
        }
        std::vector<PlaneBytes> pictures;
        for (int n = 0; n < kFrames; ++n) {
            // The first unit goes in three times and only round 2 is kept, so 12 units make 14
            // decode calls but 12 pictures.
            for (int round = 0; round < (n == 0 ? 3 : 1); ++round) {
                DecodeCall c;
                c.data = packets_[n].data();
                c.size = int32_t(packets_[n].size());
                EXPECT_TRUE(codec.decode_frame(&c)) << "unit " << n;
                EXPECT_EQ(c.got_picture, 1) << "unit " << n;
                if (c.got_picture && (n > 0 || round == 2)) pictures.push_back(copy_planes(c));
            }
        }
        // Asked before the codec is closed, while the wrapper still tells where the stream ended.
        if (on_hardware) *on_hardware = codec.on_hardware();
        std::lock_guard<std::mutex> hold(codec_lock());
        codec.close_codec();
        return pictures;
    }

    std::vector<DecoderChoice> reports() {
        std::lock_guard<std::mutex> g(lock_);
        return reports_;
    }

    static std::vector<test::H264Packet> packets_;
    int listener_ = 0;
    std::mutex lock_;
    std::vector<DecoderChoice> reports_;
};
std::vector<test::H264Packet> HardwareFallback::packets_;

TEST_F(HardwareFallback, ADeviceThatFailsMidStreamLosesNoPicture) {
    SetHwDecodeMode(HwDecodeMode::kNo);
    const std::vector<PlaneBytes> software = decode_all();
    ASSERT_EQ(software.size(), size_t(kFrames));

    // The stand-in counts copies from 0 including the warm-up's two extra ones: copy 2 is the
    // first picture shown, 2 + n picture n. Key pictures are 0, 5 and 10.
    struct Case {
        const char* what;
        long fail_at;
    };
    const Case cases[] = {{"the first copy of the warm-up", 0},
                          {"the first picture shown", 2},
                          {"inside a group (picture 3)", 5},
                          {"a key picture (picture 5)", 7},
                          {"the picture after a key (picture 11)", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetHwDecodeMode(HwDecodeMode::kAuto);
        SetHwDecodeTestHook({true, c.fail_at});
        reports_.clear();
        bool on_hardware = true;
        const std::vector<PlaneBytes> pictures = decode_all(&on_hardware);
        ASSERT_EQ(pictures.size(), software.size());
        for (size_t n = 0; n < pictures.size(); ++n)
            EXPECT_EQ(pictures[n], software[n]) << "picture " << n << " differs from software's";
        EXPECT_FALSE(on_hardware);
        const std::vector<DecoderChoice> seen = reports();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].decoder, "vaapi");
        EXPECT_FALSE(seen[0].fall_back) << "the choice at open";
        EXPECT_EQ(seen[1].decoder, "software");
        EXPECT_TRUE(seen[1].fall_back);
        EXPECT_NE(seen[1].reason.find("VA-API failed"), std::string::npos) << seen[1].reason;
        EXPECT_EQ(CurrentDecoderChoice(), seen[1]);
    }
}

TEST_F(HardwareFallback, AWorkingDeviceStaysInUse) {
    SetHwDecodeMode(HwDecodeMode::kNo);
    const std::vector<PlaneBytes> software = decode_all();
    SetHwDecodeMode(HwDecodeMode::kVaapi);
    // An empty failure point means the device does not fail, so the run has to end on hardware
    // with a single report.
    SetHwDecodeTestHook({true, std::nullopt});
    reports_.clear();
    bool on_hardware = false;
    EXPECT_EQ(decode_all(&on_hardware), software);
    EXPECT_TRUE(on_hardware);
    const std::vector<DecoderChoice> seen = reports();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].decoder, "vaapi");
}

// No usable device: software from the start, every picture there, the reason named.
TEST_F(HardwareFallback, WithoutAUsableDeviceSoftwareDecodesFromTheStart) {
    struct Case {
        const char* what;
        HwDecodeMode mode;
        const char* device;  // KOV_VAAPI_DEVICE, or null
        const char* reason;
    };
    // A vector rather than an array, because the row without a render node is added only on
    // machines that have no /dev/dri.
    std::vector<Case> cases = {
        {"turned off", HwDecodeMode::kNo, nullptr, "off"},
        {"a device that is no VA-API device", HwDecodeMode::kVaapi, "/dev/null", "could not be opened"},
        {"a device that is not there", HwDecodeMode::kAuto, "/nonexistent/renderD128", "could not be opened"},
    };
    std::error_code ec;
    if (!std::filesystem::exists("/dev/dri", ec))
        cases.push_back({"no render node", HwDecodeMode::kAuto, nullptr, "no VA-API device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows without a device clear the variable, or the path set by the row before would still
        // be in force.
        if (c.device) setenv("KOV_VAAPI_DEVICE", c.device, 1);
        else unsetenv("KOV_VAAPI_DEVICE");
        SetHwDecodeMode(c.mode);
        // The choice is asked for before any codec is opened in this row; the run must then report
        // exactly that choice, once.
        const DecoderChoice expected = CurrentDecoderChoice();
        EXPECT_EQ(expected.decoder, "software");
        EXPECT_NE(expected.reason.find(c.reason), std::string::npos) << expected.reason;
        reports_.clear();
        bool on_hardware = true;
        EXPECT_EQ(decode_all(&on_hardware).size(), size_t(kFrames));
        EXPECT_FALSE(on_hardware);
        const std::vector<DecoderChoice> seen = reports();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], expected);
    }
}

TEST(HwDecodeSetting, TheThreeWordsAndNothingElse) {
    EXPECT_EQ(ParseHwDecodeMode("auto"), HwDecodeMode::kAuto);
    EXPECT_EQ(ParseHwDecodeMode("vaapi"), HwDecodeMode::kVaapi);
    EXPECT_EQ(ParseHwDecodeMode("no"), HwDecodeMode::kNo);
    // Matching is exact: upper case, a trailing blank and an empty word are all refused, not read
    // as a default.
    for (const char* bad : {"", "VAAPI", "yes", "auto ", "software"})
        EXPECT_FALSE(ParseHwDecodeMode(bad).has_value()) << '"' << bad << '"';
    for (HwDecodeMode m : {HwDecodeMode::kAuto, HwDecodeMode::kVaapi, HwDecodeMode::kNo})
        EXPECT_EQ(ParseHwDecodeMode(HwDecodeModeName(m)), m);
}

}  // namespace
}  // namespace kov
