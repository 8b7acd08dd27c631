#include "engine/ffmpeg_wrapper.h"

#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "tests/support/fixtures.h"
#include "tests/support/h264_stream.h"

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace kov {
namespace {

using test::encode_h264;
using test::pattern_y;
using Packet = test::H264Packet;

constexpr int kW = 160, kH = 96;

class DecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { packets_ = new std::vector<Packet>(encode_h264(kW, kH, 12, 6)); }
    static void TearDownTestSuite() {
        delete packets_;
        packets_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(packets_->size(), 12u) << "libx264 encoder not available";
        std::lock_guard<std::mutex> hold(codec_lock());
        ASSERT_TRUE(codec_.open_codec(false));
    }
    void TearDown() override {
        std::lock_guard<std::mutex> hold(codec_lock());
        codec_.close_codec();
    }
    static DecodeCall call_for(const Packet& p) {
        DecodeCall c;
        c.data = p.data();
        c.size = static_cast<int32_t>(p.size());
        return c;
    }
    // Mean absolute difference between the decoded luma and frame n of the pattern.
    static double luma_error(const DecodeCall& c, int n) {
        double sum = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                sum += std::abs(int(c.planes[0][y * c.strides[0] + x]) - int(pattern_y(x, y, n)));
        return sum / (kW * kH);
    }
    static std::vector<uint8_t> copy_planes(const DecodeCall& c) {
        std::vector<uint8_t> v;
        for (int y = 0; y < c.height; ++y)
            v.insert(v.end(), c.planes[0] + y * c.strides[0], c.planes[0] + y * c.strides[0] + c.width);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < c.height / 2; ++y)
                v.insert(v.end(), c.planes[p] + y * c.strides[p],
                         c.planes[p] + y * c.strides[p] + c.width / 2);
        return v;
    }

    static std::vector<Packet>* packets_;
    CFFMpegWrapper codec_;
};
std::vector<Packet>* DecoderTest::packets_ = nullptr;

TEST_F(DecoderTest, EverySampleGivesItsPictureInTheSameCall) {
    for (size_t n = 0; n < packets_->size(); ++n) {
        DecodeCall c = call_for((*packets_)[n]);
        ASSERT_TRUE(codec_.decode_frame(&c)) << n;
        EXPECT_EQ(c.consumed, c.size) << n;
        ASSERT_EQ(c.got_picture, 1) << n;
        EXPECT_EQ(c.width, kW);
        EXPECT_EQ(c.height, kH);
        ASSERT_NE(c.planes[0], nullptr);
        ASSERT_NE(c.planes[1], nullptr);
        ASSERT_NE(c.planes[2], nullptr);
        EXPECT_GE(c.strides[0], kW);
        EXPECT_GE(c.strides[1], kW / 2);
        EXPECT_EQ(c.strides[1], c.strides[2]);
        EXPECT_LT(luma_error(c, static_cast<int>(n)), 3.0) << "picture " << n << " is not frame " << n;
        EXPECT_NEAR(c.planes[1][0], 100 + int(n), 3);
        EXPECT_NEAR(c.planes[2][0], 150 - int(n), 3);
    }
}

// The transform's warm-up decodes the first sample three times and shows the third picture.
TEST_F(DecoderTest, DecodingTheSameKeyFrameAgainGivesTheSamePicture) {
    const Packet& key = (*packets_)[0];
    std::vector<uint8_t> first;
    for (int round = 0; round < 3; ++round) {
        DecodeCall c = call_for(key);
        ASSERT_TRUE(codec_.decode_frame(&c)) << round;
        ASSERT_EQ(c.got_picture, 1) << round;
        EXPECT_EQ(c.consumed, c.size);
        if (round == 0)
            first = copy_planes(c);
        else
            EXPECT_EQ(copy_planes(c), first) << round;
    }
    // Decoding carries on normally after the warm-up.
    for (size_t n = 1; n < 6; ++n) {
        DecodeCall c = call_for((*packets_)[n]);
        ASSERT_TRUE(codec_.decode_frame(&c));
        ASSERT_EQ(c.got_picture, 1);
        EXPECT_LT(luma_error(c, static_cast<int>(n)), 3.0) << n;
    }
}

// A fresh decoder whose first samples are predicted frames (no reference yet) holds them back
// without a picture; the first key frame is shown normally.
TEST_F(DecoderTest, PredictedFramesBeforeTheFirstKeyFrameGiveNoPicture) {
    for (size_t n = 3; n < 6; ++n) {
        DecodeCall c = call_for((*packets_)[n]);
        codec_.decode_frame(&c);
        EXPECT_EQ(c.consumed, c.size) << n;
        EXPECT_EQ(c.got_picture, 0) << n;
    }
    DecodeCall c = call_for((*packets_)[6]);
    ASSERT_TRUE(codec_.decode_frame(&c));
    ASSERT_EQ(c.got_picture, 1);
    EXPECT_LT(luma_error(c, 6), 3.0);
}

// A run may also start on a predicted frame (after a seek into a group); it still yields a
// picture on every one of the three decodes.
TEST_F(DecoderTest, DecodingTheSamePredictedFrameAgainStillGivesPictures) {
    for (size_t n = 0; n < 3; ++n) {
        DecodeCall c = call_for((*packets_)[n]);
        ASSERT_TRUE(codec_.decode_frame(&c));
    }
    for (int round = 0; round < 3; ++round) {
        DecodeCall c = call_for((*packets_)[3]);
        EXPECT_TRUE(codec_.decode_frame(&c)) << round;
        EXPECT_EQ(c.got_picture, 1) << round;
        EXPECT_EQ(c.consumed, c.size);
    }
}

TEST_F(DecoderTest, ShortSamplesAreRejectedUntouched) {
    const Packet& key = (*packets_)[0];
    DecodeCall c = call_for(key);
    c.size = 7;
    c.consumed = 12345;
    c.width = -5;
    EXPECT_FALSE(codec_.decode_frame(&c));
    EXPECT_EQ(c.consumed, 12345);
    EXPECT_EQ(c.width, -5);
    EXPECT_EQ(c.got_picture, 0);
    EXPECT_EQ(c.planes[0], nullptr);
    EXPECT_FALSE(codec_.decode_frame(nullptr));

    // Eight bytes are handed to the decoder and reported consumed.
    c.size = 8;
    codec_.decode_frame(&c);
    EXPECT_EQ(c.consumed, 8);
}

TEST(DecoderLifecycle, DecodeFailsWithoutAnOpenCodec) {
    const std::vector<Packet> packets = encode_h264(64, 48, 1, 1);
    ASSERT_EQ(packets.size(), 1u);
    DecodeCall c;
    c.data = packets[0].data();
    c.size = static_cast<int32_t>(packets[0].size());
    c.consumed = -7;

    CFFMpegWrapper never_opened;
    EXPECT_FALSE(never_opened.decode_frame(&c));
    EXPECT_EQ(c.consumed, -7);
    EXPECT_TRUE(never_opened.close_codec());

    CFFMpegWrapper closed;
    {
        std::lock_guard<std::mutex> hold(codec_lock());
        ASSERT_TRUE(closed.open_codec(false));
    }
    EXPECT_TRUE(closed.decode_frame(&c));
    EXPECT_EQ(c.got_picture, 1);
    {
        std::lock_guard<std::mutex> hold(codec_lock());
        EXPECT_TRUE(closed.close_codec());
        EXPECT_TRUE(closed.close_codec());
    }
    c.consumed = -7;
    EXPECT_FALSE(closed.decode_frame(&c));
    EXPECT_EQ(c.consumed, -7);
    EXPECT_FALSE(closed.is_open());

    // Opening again gives a working decoder.
    {
        std::lock_guard<std::mutex> hold(codec_lock());
        ASSERT_TRUE(closed.open_codec(false));
    }
    EXPECT_TRUE(closed.decode_frame(&c));
    EXPECT_EQ(c.got_picture, 1);
    // Deleted without close_codec: the wrapper releases the decoder itself (leak checkers see it).
}

// Damaged samples never bring the decoder down; the next good key frame decodes normally.
TEST_F(DecoderTest, DamagedSamplesAreSurvivedAndTheNextGoodSampleDecodes) {
    std::mt19937 rng(7);
    std::vector<Packet> damaged;
    for (size_t size : {8u, 9u, 64u, 1000u, 20000u}) {  // random bytes
        Packet p(size);
        for (auto& b : p)
            b = static_cast<uint8_t>(rng());
        damaged.push_back(p);
    }
    {  // random bytes behind a start code
        Packet p(4000);
        for (auto& b : p)
            b = static_cast<uint8_t>(rng());
        p[0] = p[1] = p[2] = 0;
        p[3] = 1;
        p[4] = 0x65;  // an IDR slice header follows
        damaged.push_back(p);
    }
    const Packet& key = (*packets_)[6];
    damaged.emplace_back(key.begin(), key.begin() + key.size() / 2);  // truncated access unit
    damaged.emplace_back(key.begin(), key.begin() + 40);              // headers and a slice stub
    {  // a predicted frame with its middle overwritten
        Packet p = (*packets_)[2];
        for (size_t i = p.size() / 3; i < p.size() * 2 / 3; ++i)
            p[i] = static_cast<uint8_t>(rng());
        damaged.push_back(p);
    }
    {  // a key frame with every 50th byte flipped
        Packet p = key;
        for (size_t i = 30; i < p.size(); i += 50)
            p[i] ^= 0x5A;
        damaged.push_back(p);
    }

    for (size_t d = 0; d < damaged.size(); ++d) {
        DecodeCall bad = call_for(damaged[d]);
        codec_.decode_frame(&bad);  // may or may not give a picture
        EXPECT_EQ(bad.consumed, bad.size) << "damaged sample " << d;
        if (bad.got_picture) {
            EXPECT_EQ(bad.width, kW);
            ASSERT_NE(bad.planes[0], nullptr);
        }

        DecodeCall good = call_for(key);
        ASSERT_TRUE(codec_.decode_frame(&good)) << "after damaged sample " << d;
        ASSERT_EQ(good.got_picture, 1) << "after damaged sample " << d;
        EXPECT_LT(luma_error(good, 6), 3.0) << "after damaged sample " << d;
        // The predicted frame that follows is decoded from the repaired reference.
        DecodeCall next = call_for((*packets_)[7]);
        ASSERT_TRUE(codec_.decode_frame(&next));
        ASSERT_EQ(next.got_picture, 1);
        EXPECT_LT(luma_error(next, 7), 3.0) << "after damaged sample " << d;
    }
}

// A sample holding two access units gives a picture per call; the extra picture makes the
// following ones come one call late until the next key frame, which is shown in its own call.
TEST_F(DecoderTest, SampleWithTwoAccessUnitsKeepsDecoding) {
    for (size_t n = 0; n < 2; ++n) {
        DecodeCall c = call_for((*packets_)[n]);
        ASSERT_TRUE(codec_.decode_frame(&c));
    }
    Packet two = (*packets_)[2];
    two.insert(two.end(), (*packets_)[3].begin(), (*packets_)[3].end());
    DecodeCall c = call_for(two);
    ASSERT_TRUE(codec_.decode_frame(&c));
    EXPECT_EQ(c.consumed, c.size);
    ASSERT_EQ(c.got_picture, 1);
    EXPECT_LT(luma_error(c, 2), 3.0);
    for (size_t n = 4; n < 8; ++n) {
        DecodeCall d = call_for((*packets_)[n]);
        ASSERT_TRUE(codec_.decode_frame(&d)) << n;
        ASSERT_EQ(d.got_picture, 1) << n;
        if (n >= 6) {
            EXPECT_LT(luma_error(d, static_cast<int>(n)), 3.0) << n;
        }
    }
}

// Several transforms decode at once, each with its own wrapper; set-up and tear-down hold the
// process-wide lock.
TEST_F(DecoderTest, WrappersDecodeConcurrently) {
    auto run = [](int* pictures) {
        CFFMpegWrapper w;
        {
            std::lock_guard<std::mutex> hold(codec_lock());
            if (!w.open_codec(false))
                return;
        }
        for (const Packet& p : *packets_) {
            DecodeCall c = call_for(p);
            if (w.decode_frame(&c) && c.got_picture && luma_error(c, *pictures) < 3.0)
                ++*pictures;
        }
        std::lock_guard<std::mutex> hold(codec_lock());
        w.close_codec();
    };
    int counts[3] = {0, 0, 0};
    std::vector<std::thread> threads;
    for (int& n : counts)
        threads.emplace_back(run, &n);
    for (auto& t : threads)
        t.join();
    for (int n : counts)
        EXPECT_EQ(n, static_cast<int>(packets_->size()));
}

// The recorder's own stream, as the synthesizer writes it: every video chunk of a record decodes
// to a picture of the record's size in the call that gets it, key frames and others alike.
TEST(DecoderOnRecords, EveryVideoChunkOfARecordGivesAPicture) {
    test::TempDir dir;
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        SynthOptions options;
        options.seconds = 2;
        options.fps = 10;
        options.width = w;
        options.height = h;
        options.audio = false;
        const std::string path = test::make_record(dir, options, "size_" + std::to_string(w) + ".doz");
        ASSERT_FALSE(path.empty());
        FileIO file;
        ASSERT_TRUE(file.open(path));
        ChunkWalker walker(file);
        CFFMpegWrapper codec;
        {
            std::lock_guard<std::mutex> hold(codec_lock());
            ASSERT_TRUE(codec.open_codec(false));
        }
        int frames = 0, keys = 0;
        Chunk chunk;
        for (ChunkKind k; (k = walker.next(&chunk)) != ChunkKind::End;) {
            if (k != ChunkKind::Video)
                continue;
            std::vector<uint8_t> payload(walker.payload_bytes());
            ASSERT_TRUE(walker.read_payload(payload.data()));
            DecodeCall c;
            c.data = payload.data();
            c.size = static_cast<int32_t>(payload.size());
            ASSERT_TRUE(codec.decode_frame(&c)) << w << "x" << h << " frame " << frames;
            EXPECT_EQ(c.consumed, c.size);
            ASSERT_EQ(c.got_picture, 1) << w << "x" << h << " frame " << frames;
            EXPECT_EQ(c.width, w);
            EXPECT_EQ(c.height, h);
            keys += chunk.video.magic == kVideoKeyMagic;
            ++frames;
        }
        EXPECT_EQ(frames, 20);
        EXPECT_GE(keys, 1);
        std::lock_guard<std::mutex> hold(codec_lock());
        codec.close_codec();
    }
}

}  // namespace
}  // namespace kov
