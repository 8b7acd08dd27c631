// The decoder on several threads that a paused seek uses must show exactly what the playing
// decoder shows for the same picture, say where it concealed damage, and give every picture
// with the tag of its own access unit.
#include "engine/burst_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "engine/ffmpeg_wrapper.h"
#include "tests/support/h264_stream.h"

namespace kov {
namespace {

using Planes = std::vector<uint8_t>;

Planes copy_planes(const uint8_t* const planes[3], const int32_t strides[3], int w, int h) {
    Planes v;
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        for (int y = 0; y < ph; ++y)
            v.insert(v.end(), planes[p] + y * strides[p], planes[p] + y * strides[p] + pw);
    }
    return v;
}

// Picture by picture on one thread, as playing decodes.
std::vector<Planes> decode_one_by_one(const std::vector<test::H264Packet>& packets, int w, int h) {
    CFFMpegWrapper codec;
    {
        std::lock_guard<std::mutex> g(codec_lock());
        EXPECT_TRUE(codec.open_codec(false));
    }
    std::vector<Planes> out;
    for (const auto& p : packets) {
        DecodeCall c;
        c.data = p.data();
        c.size = int32_t(p.size());
        codec.decode_frame(&c);
        const uint8_t* planes[3] = {c.planes[0], c.planes[1], c.planes[2]};
        out.push_back(c.got_picture ? copy_planes(planes, c.strides, w, h) : Planes{});
    }
    std::lock_guard<std::mutex> g(codec_lock());
    codec.close_codec();
    return out;
}

std::map<int64_t, Planes> decode_in_a_burst(const std::vector<test::H264Packet>& packets, int w,
                                            int h, int threads, std::set<int64_t>* concealed) {
    BurstDecoder burst;
    EXPECT_TRUE(burst.open(threads));
    std::map<int64_t, Planes> out;
    std::vector<int64_t> order;
    BurstDecoder::Picture p;
    auto take = [&] {
        while (burst.receive(&p)) {
            order.push_back(p.tag);
            if (p.concealed) concealed->insert(p.tag / 100);
            out[p.tag] = copy_planes(p.planes, p.strides, w, h);
        }
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_TRUE(burst.send(packets[i].data(), int32_t(packets[i].size()), int64_t(i) * 100));
        take();
    }
    burst.finish();
    take();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "pictures come in decoding order";
    return out;
}

// A picture is the playing decoder's bit for bit unless the burst said it concealed damage in
// it or in a picture before it in its group (where the two decoders may conceal otherwise).
TEST(BurstDecoder, GivesThePlayingDecodersPicturesOrSaysItConcealed) {
    constexpr int kW = 320, kH = 240, kGroup = 20;
    const std::vector<test::H264Packet> whole = test::encode_h264(kW, kH, 40, kGroup);
    ASSERT_EQ(whole.size(), 40u) << "libx264 encoder not available";
    std::vector<test::H264Packet> damaged = whole;
    // Noise inside two pictures of the second group, past their headers.
    for (size_t n : {24u, 31u})
        for (size_t i = damaged[n].size() / 3; i < damaged[n].size() / 3 + 40; ++i)
            damaged[n][i] ^= 0x5a;

    const std::vector<test::H264Packet>* both[] = {&whole, &damaged};
    for (const std::vector<test::H264Packet>* packets : both) {
        SCOPED_TRACE(packets == &whole ? "whole" : "damaged");
        const std::vector<Planes> expected = decode_one_by_one(*packets, kW, kH);
        for (int threads : {2, 5}) {
            SCOPED_TRACE(threads);
            std::set<int64_t> concealed;
            const std::map<int64_t, Planes> got =
                decode_in_a_burst(*packets, kW, kH, threads, &concealed);
            if (packets == &whole) {
                EXPECT_TRUE(concealed.empty());
            } else {
                // With frame threads the flag can land on a later picture than the damaged one,
                // depending on how the threads ran; what matters is that it is raised, and that
                // every picture before it is the one-thread decoder's own.
                EXPECT_FALSE(concealed.empty()) << "damage not reported";
                EXPECT_LE(*concealed.begin(), 31) << "damage reported past the damaged pictures";
            }
            bool trusted = true;
            for (size_t i = 0; i < expected.size(); ++i) {
                if (i % kGroup == 0) trusted = true;
                if (concealed.count(int64_t(i))) trusted = false;
                if (expected[i].empty() || !trusted) continue;
                const auto it = got.find(int64_t(i) * 100);
                ASSERT_NE(it, got.end()) << "picture " << i << " missing";
                EXPECT_TRUE(it->second == expected[i]) << "picture " << i << " differs";
            }
        }
    }
}

TEST(BurstDecoder, RefusesWhatItCannotTake) {
    BurstDecoder closed;
    const uint8_t unit[8] = {0, 0, 0, 1, 0x65, 0, 0, 0};
    EXPECT_FALSE(closed.send(unit, 8, 0)) << "not open";
    BurstDecoder::Picture p;
    EXPECT_FALSE(closed.receive(&p));

    BurstDecoder burst;
    ASSERT_TRUE(burst.open(2));
    EXPECT_FALSE(burst.send(nullptr, 8, 0));
    EXPECT_FALSE(burst.send(unit, 0, 0));
    burst.finish();
    EXPECT_FALSE(burst.receive(&p)) << "nothing was sent, nothing comes";
}

}  // namespace
}  // namespace kov
