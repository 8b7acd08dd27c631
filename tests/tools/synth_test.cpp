// The record synthesizer: byte layout, naming, real H.264, and what our reader makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/audio_play.h"
#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tests/support/fixtures.h"
#include "tools/synth/record_synth.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kov {
namespace {

using test::le32;
using test::TempDir;

// An independent walk over the raw bytes, strict about the layout the recorder writes.
struct RawWalk {
    // Offsets of the chunks' 4-byte marks, in file order. The reader's picture positions are 4
    // higher.
    std::vector<int64_t> info, video, audio;
    std::vector<int> frames_after_info;  // video chunks directly after each info chunk
    // 2048-byte blocks that start with no known mark, such as junk before the record.
    int unknown_blocks = 0;
};

// Layout errors are reported with EXPECT and the walk goes on, so one broken chunk does not hide
// the later ones. The caller compares the collected offsets with the synthesizer's report.
RawWalk raw_walk(const std::vector<uint8_t>& b) {
    RawWalk w;
    int64_t p = 0;
    const int64_t n = int64_t(b.size());
    // Four bytes are needed to read a mark; a shorter rest at the end is left alone.
    while (p + 4 <= n) {
        const uint32_t m = le32(b, size_t(p));
        if (m == kInfoMagic) {
            EXPECT_EQ(p % 2048, 0) << "info chunk off a block boundary at " << p;
            w.info.push_back(p);
            p += 128;
            int frames = 0;
            EXPECT_TRUE(p + 4 <= n && (le32(b, size_t(p)) == kVideoKeyMagic))
                << "info chunk at " << p - 128 << " not followed by a key frame chunk";
            // Video chunks follow each other without padding, so they are read in a run: a 16-byte
            // header with the payload size at offset 4, then the payload. The run ends at the
            // first other mark or at the padding.
            while (p + 16 <= n &&
                   (le32(b, size_t(p)) == kVideoKeyMagic || le32(b, size_t(p)) == kVideoMagic)) {
                w.video.push_back(p);
                p += 16 + le32(b, size_t(p + 4));
                ++frames;
            }
            w.frames_after_info.push_back(frames);
            // Padding up to the next block is zeros.
            const int64_t end = p % 2048 ? p + 2048 - p % 2048 : p;
            // The end of the file may come before the end of the block, hence the min.
            for (int64_t k = p; k < std::min(end, n); ++k)
                if (b[size_t(k)] != 0) {
                    ADD_FAILURE() << "padding byte at " << k << " is not zero";
                    // One report per stretch of padding is enough.
                    break;
                }
            p = end;
        } else if (m == kAudioMagic) {
            // An audio chunk starts on a block and takes exactly four of them, 4 x 2048 = 8192, so
            // the walk is on a block start again after it.
            EXPECT_EQ(p % 2048, 0) << "audio chunk off a block boundary at " << p;
            EXPECT_LE(p + 8192, n) << "audio chunk cut short at " << p;
            w.audio.push_back(p);
            p += 8192;
        } else {
            ++w.unknown_blocks;
            // Nothing tells how long unknown data is, so the walk tries the next block start.
            p = next_block(p);
        }
    }
    return w;
}

// XOR of the characters between '$' and '*', both left out: the loop starts at 1 to skip the '$'.
uint8_t nmea_checksum(const std::string& s) {
    uint8_t x = 0;
    for (size_t i = 1; i < s.size() && s[i] != '*'; ++i) x ^= uint8_t(s[i]);
    return x;
}

// The text field starts 32 bytes into the info chunk and has room for 85 bytes, which ends it at
// the status byte at 117. strnlen stops at the first zero but never reads past the field.
std::string info_gps(const std::vector<uint8_t>& b, int64_t info) {
    const char* p = reinterpret_cast<const char*>(&b[size_t(info) + 32]);
    return std::string(p, strnlen(p, 85));
}

TEST(RecordSynth, LayoutAndFieldsAcrossOptions) {
    struct Case {
        const char* what;
        int seconds, width, height, fps;
        bool audio, gps;
        size_t junk;
        // The day is the fourth value; the third is left at 0 in these cases.
        CalendarTime start;
    };
    const Case cases[] = {
        {"VGA 30 fps with sound", 3, 640, 480, 30, true, true, 0, {2026, 12, 0, 18, 8, 30, 0, 0}},
        {"SXGA 5 fps silent", 2, 1280, 1024, 5, false, true, 0, {2026, 12, 0, 18, 8, 30, 0, 0}},
        {"junk before, over new year",
         3,
         640,
         480,
         15,
         true,
         true,
         3000,
         {2026, 12, 0, 31, 23, 59, 59, 0}},
        {"no GPS, 10 fps, junk of a block",
         2,
         640,
         480,
         10,
         true,
         false,
         2048,
         {2027, 2, 0, 28, 12, 0, 0, 0}},
    };
    // A case is checked twice: first the chunk offsets found by the raw walk against the report,
    // then the fields inside the chunks of each second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        SynthOptions o;
        o.seconds = c.seconds;
        o.width = c.width;
        o.height = c.height;
        o.fps = c.fps;
        o.audio = c.audio;
        o.gps = c.gps;
        o.junk_before = c.junk;
        o.start = c.start;
        SynthReport rep;
        const std::string path = test::make_record(dir, o, &rep);
        ASSERT_FALSE(path.empty());
        const std::vector<uint8_t> b = test::read_file(path);
        ASSERT_EQ(int64_t(b.size()), rep.file_size);
        EXPECT_EQ(b.size() % 2048, 0u);

        const RawWalk w = raw_walk(b);
        EXPECT_EQ(w.info, rep.info_positions);
        EXPECT_EQ(w.video, rep.video_positions);
        EXPECT_EQ(w.audio, rep.audio_positions);
        ASSERT_EQ(int(w.info.size()), c.seconds);
        EXPECT_EQ(int(w.audio.size()), c.audio ? c.seconds : 0);
        EXPECT_EQ(w.frames_after_info, std::vector<int>(size_t(c.seconds), c.fps));
        // Junk is filled up to whole blocks: 0 stays 0, 2048 stays 2048, and 3000 becomes (3000 +
        // 2047) / 2048 = 2 blocks, so the first info chunk is at 4096.
        EXPECT_EQ(w.info.front(), int64_t((c.junk + 2047) / 2048 * 2048));
        // The junk blocks are the only unknown ones allowed; any other would mean a gap between
        // chunks.
        EXPECT_EQ(w.unknown_blocks, int((c.junk + 2047) / 2048));
        EXPECT_EQ(rep.key_frames, c.seconds);

        for (int s = 0; s < c.seconds; ++s) {
            SCOPED_TRACE("second " + std::to_string(s));
            const size_t at = size_t(w.info[size_t(s)]);
            // Byte 12 tells the picture size, 0 for 640 x 480 and 1 for 1280 x 1024. The next two
            // both carry the rate, the first as the rate minus one.
            EXPECT_EQ(b[at + 12], c.width == 640 ? 0 : 1);
            EXPECT_EQ(b[at + 13], c.fps - 1);
            EXPECT_EQ(b[at + 14], c.fps);
            // Carries over minutes, days and years: in the new-year case second 1 is 2027-01-01
            // 00:00:00.
            const CalendarTime t = add_seconds(c.start, s);
            const uint8_t date[7] = {uint8_t(t.year - 2000),
                                     uint8_t(t.month),
                                     uint8_t(t.day),
                                     uint8_t(t.hour),
                                     uint8_t(t.minute),
                                     uint8_t(t.second),
                                     0};
            EXPECT_EQ(0, std::memcmp(&b[at + 16], date, 7));
            // Milliseconds since the start of the record, not a time of day.
            EXPECT_EQ(le32(b, at + 28), uint32_t(s * 1000));
            EXPECT_EQ(b[at + 117] & 1, c.gps ? 1 : 0);  // fix
            const std::string gps = info_gps(b, int64_t(at));
            if (c.gps) {
                ASSERT_EQ(gps.rfind("$GPRMC,", 0), 0u) << gps;
                ASSERT_GE(gps.size(), 3u);
                EXPECT_EQ(gps.substr(gps.size() - 3, 1), "*");
                // The two hex digits after '*' must equal the checksum worked out from the text
                // itself.
                EXPECT_EQ(std::stoi(gps.substr(gps.size() - 2), nullptr, 16), nmea_checksum(gps))
                    << gps;
                // A length of 85 would mean the field has no zero to end the text.
                EXPECT_LT(gps.size(), 85u);
            } else {
                EXPECT_TRUE(gps.empty()) << gps;
            }
            // Key frame only directly after the info chunk; each picture's frame counter.
            const size_t first_video = size_t(s) * size_t(c.fps);
            for (int i = 0; i < c.fps; ++i) {
                const size_t v = size_t(w.video[first_video + size_t(i)]);
                EXPECT_EQ(le32(b, v), i == 0 ? kVideoKeyMagic : kVideoMagic);
                // The counter runs on across seconds and is one byte wide, so it would start again
                // at 0 after 255; the longest case here has 90 pictures.
                EXPECT_EQ(b[v + 13], uint8_t(first_video + size_t(i)));
            }
            if (c.audio) {
                const size_t a = size_t(w.audio[size_t(s)]);
                EXPECT_GT(a, at) << "a second's audio follows its pictures";
                EXPECT_EQ(0, std::memcmp(&b[a + 16], date, 7));
                EXPECT_EQ(le32(b, a + 24), uint32_t(s * 1000));
                // A 32-byte header and 8000 samples take 8032 bytes; the 160 left up to 8192 must
                // be zero.
                for (size_t k = a + 8032; k < a + 8192; ++k)
                    ASSERT_EQ(b[k], 0) << "padding at " << k;
            }
        }
    }
}

TEST(RecordSynth, AudioIsALoudToneOfTheRightPitch) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    SynthReport rep;
    const std::vector<uint8_t> b = test::read_file(test::make_record(dir, o, &rep));
    ASSERT_EQ(rep.audio_positions.size(), 1u);
    // The samples start after the 32-byte header.
    const size_t a = size_t(rep.audio_positions[0]) + 32;
    int peak = 0, crossings_tick = 0, crossings_tone = 0;
    int16_t prev = mulaw_to_linear(b[a]);
    for (size_t i = 1; i < 8000; ++i) {
        const int16_t v = mulaw_to_linear(b[a + i]);
        peak = std::max(peak, std::abs(int(v)));
        // Counts changes of sign, two per cycle, in the counter for this part: the first 800
        // samples are the 100 ms tick, the rest the tone. 88 cycles at 880 Hz thus give about 176
        // crossings.
        if ((prev < 0) != (v < 0)) ++(i < 800 ? crossings_tick : crossings_tone);
        prev = v;
    }
    // The margin leaves room for mu-law, whose steps are coarse at loud levels.
    EXPECT_NEAR(peak, 6000, 300);
    EXPECT_NEAR(crossings_tick, 2 * 88, 4);   // 880 Hz over 100 ms
    EXPECT_NEAR(crossings_tone, 2 * 396, 6);  // 440 Hz over 900 ms
    // Mu-law bytes are stored inverted, so silence is 0xFF, the loudest positive sample 0x80 and
    // the loudest negative one 0x00.
    EXPECT_EQ(linear_to_mulaw(0), 0xFF);
    EXPECT_EQ(linear_to_mulaw(32767), 0x80);
    EXPECT_EQ(linear_to_mulaw(-32768), 0x00);
}

TEST(RecordSynth, FileNamesCarryKindDateAndTime) {
    struct Case {
        SynthOptions::Kind kind;
        CalendarTime start;
        const char* name;
        char rank;  // the list's sort rank for the name
    };
    const Case cases[] = {
        {SynthOptions::Continuous, {2026, 12, 0, 18, 8, 30, 5, 0}, "CONT_261218_083005.doz", '4'},
        {SynthOptions::Sensor, {2027, 1, 0, 2, 0, 0, 0, 0}, "EVTs_270102_000000.doz", '2'},
        {SynthOptions::Manual, {2030, 7, 0, 9, 23, 59, 59, 0}, "EVTp_300709_235959.doz", '3'},
    };
    for (const Case& c : cases) {
        SynthOptions o;
        o.kind = c.kind;
        o.start = c.start;
        const std::string name = record_file_name(o);
        EXPECT_EQ(name, c.name);
        // How the record file list takes a name apart.
        const size_t us = name.find('_');
        ASSERT_NE(us, std::string::npos);
        const std::string kind = name.substr(0, us);
        // 'C' at the front decides first; otherwise the fourth letter does, so "EVTp" gives '3'
        // and "EVTs" gives '2'.
        const char rank = name[0] == 'C' ? '4' : name[3] == 'p' ? '3' : name[3] == 's' ? '2' : '1';
        EXPECT_EQ(rank, c.rank) << name;
        // toupper is only defined for values of unsigned char, hence the cast.
        const char last = char(std::toupper(static_cast<unsigned char>(kind.back())));
        EXPECT_EQ(kind[0] == 'C' ? SynthOptions::Continuous
                  : last == 'S'  ? SynthOptions::Sensor
                                 : SynthOptions::Manual,
                  c.kind);
        // Digits are counted from the first underscore: in "_261218_083005" the date takes places
        // 1 to 6, the second underscore 7 and the time 8 to 13.
        EXPECT_EQ(std::stoi(name.substr(us + 1, 2)), c.start.year - 2000);
        EXPECT_EQ(std::stoi(name.substr(us + 3, 2)), c.start.month);
        EXPECT_EQ(std::stoi(name.substr(us + 5, 2)), c.start.day);
        EXPECT_EQ(std::stoi(name.substr(us + 8, 2)), c.start.hour);
        EXPECT_EQ(std::stoi(name.substr(us + 10, 2)), c.start.minute);
        EXPECT_EQ(std::stoi(name.substr(us + 12, 2)), c.start.second);
        EXPECT_EQ(name.substr(name.size() - 4), ".doz");
        EXPECT_NE(name.substr(0, 3), "DOZ");
    }
}

// Decodes H.264 access units with libavcodec, one call per unit.
class H264Decoder {
public:
    H264Decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        // The tests run from left to right, so the codec is opened only when every piece before it
        // exists. A test has to check ok() before it relies on the decoder.
        ok_ = codec && ctx_ && frame_ && packet_ && avcodec_open2(ctx_, codec, nullptr) == 0;
    }
    // The free functions accept null pointers, so this also works after a constructor that got
    // only part of its pieces.
    ~H264Decoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    bool ok() const { return ok_; }
    // Pictures that came out; width/height/key of the last one.
    int decode(const uint8_t* data, int size) {
        // libavcodec may read past the end of the data, so the unit is copied into a buffer with
        // zeroed padding behind it. The packet only borrows that buffer; libavcodec makes its own
        // copy of data without a reference count, so the buffer may go when this call returns.
        std::vector<uint8_t> padded(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(padded.data(), data, size_t(size));
        packet_->data = padded.data();
        packet_->size = size;
        int got = 0;
        if (avcodec_send_packet(ctx_, packet_) < 0) ++errors;
        // Takes out each picture that is ready, until the decoder asks for more input or reports
        // an error. A picture held back would show as a count of 0.
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            ++got;
            width = frame_->width;
            height = frame_->height;
            key = frame_->key_frame;
            if (frame_->decode_error_flags) ++errors;
            av_frame_unref(frame_);
        }
        return got;
    }
    // errors adds up over the decoder's life; the other three keep the last picture's values and
    // stay 0 until one comes out.
    int errors = 0, width = 0, height = 0, key = 0;

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool ok_ = false;
};

TEST(RecordSynth, EveryVideoPayloadDecodesAsOnePicture) {
    for (auto [w, h, fps] : {std::tuple{640, 480, 15}, std::tuple{1280, 1024, 5}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TempDir dir;
        SynthOptions o;
        o.seconds = 3;
        o.width = w;
        o.height = h;
        o.fps = fps;
        SynthReport rep;
        const std::vector<uint8_t> b = test::read_file(test::make_record(dir, o, &rep));
        // Makes sure the list is complete before the loop and the seek below index into it.
        ASSERT_EQ(int(rep.video_positions.size()), 3 * fps);
        H264Decoder dec;
        ASSERT_TRUE(dec.ok());
        int pictures = 0;
        for (size_t i = 0; i < rep.video_positions.size(); ++i) {
            const size_t v = size_t(rep.video_positions[i]);
            // The payload starts 16 bytes into the chunk and its size is stored at offset 4.
            const int got = dec.decode(&b[v + 16], int(le32(b, v + 4)));
            ASSERT_EQ(got, 1) << "payload " << i << " (zero delay: one picture per unit)";
            // The mark in the file and the decoder's own view of the picture must agree, since a
            // player trusts the mark when it picks a place to start.
            EXPECT_EQ(dec.key, le32(b, v) == kVideoKeyMagic ? 1 : 0) << "payload " << i;
            pictures += got;
        }
        EXPECT_EQ(pictures, 3 * fps);
        EXPECT_EQ(dec.width, w);
        EXPECT_EQ(dec.height, h);
        EXPECT_EQ(dec.errors, 0);

        // A player that seeks to a later info chunk starts a fresh decoder there.
        H264Decoder late;
        // The first picture of the third second: index 30 at 15 pictures per second, 10 at 5.
        const size_t v = size_t(rep.video_positions[size_t(2 * fps)]);
        // This decoder has seen nothing before, so the payload must bring its own H.264 parameter
        // sets and refer to no earlier picture.
        EXPECT_EQ(late.decode(&b[v + 16], int(le32(b, v + 4))), 1);
        EXPECT_EQ(late.errors, 0);
        EXPECT_EQ(late.width, w);
    }
}

TEST(RecordSynth, SameOptionsGiveTheSameBytes) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    const auto a = test::read_file(test::make_record(dir, o, "a.doz"));
    const auto b = test::read_file(test::make_record(dir, o, "b.doz"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both files.
    EXPECT_TRUE(a == b);
    o.seed = 7;
    const auto c = test::read_file(test::make_record(dir, o, "c.doz"));
    // Equal sizes show that the seed changes values inside the chunks but not the layout.
    ASSERT_EQ(a.size(), c.size());  // same pictures, other G-sensor noise
    EXPECT_FALSE(a == c);
}

TEST(RecordSynth, DetailGivesTheRecordersBitratesAndStaysRepeatable) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    // Bytes to Mbit per second; the last 2 is the record's length and must follow o.seconds. A
    // file of 1.5 million bytes gives 6.
    const auto mbit = [](const std::vector<uint8_t>& b) { return double(b.size()) * 8 / 1e6 / 2; };
    const auto plain = test::read_file(test::make_record(dir, o, "plain.doz"));
    o.detail = kRecorderDetail;
    const auto detailed = test::read_file(test::make_record(dir, o, "detail.doz"));
    EXPECT_LT(mbit(plain), 1.0);
    EXPECT_GT(mbit(detailed), 4.0);  // about 6 Mbit/s at 640 x 480
    EXPECT_LT(mbit(detailed), 9.0);
    EXPECT_TRUE(detailed == test::read_file(test::make_record(dir, o, "again.doz")));
    // 65 is more detail than the synthesizer accepts, so the call must fail.
    o.detail = 65;
    std::string error;
    EXPECT_FALSE(synthesize_record(dir.file("x.doz"), o, &error));
}

TEST(RecordSynth, RefusesWhatTheRecorderCannotWrite) {
    TempDir dir;
    // True only if the call failed and its message starts with the path. It also checks that no
    // file was left behind, which the return value alone would not show. The options come by
    // value, so a case cannot change the caller's copy.
    auto refused = [&](SynthOptions o) {
        std::string error;
        const bool ok = synthesize_record(dir.file("x.doz"), o, &error);
        EXPECT_FALSE(test::file_exists(dir.file("x.doz")));
        return !ok && error.find(dir.file("x.doz")) == 0;
    };
    SynthOptions o;
    o.width = 800;
    o.height = 600;
    EXPECT_TRUE(refused(o));
    // Back to the defaults, so that each case has a single thing wrong and cannot be refused for
    // the one before it.
    o = {};
    o.fps = 0;
    EXPECT_TRUE(refused(o));
    o = {};
    o.seconds = 0;
    EXPECT_TRUE(refused(o));
    o = {};
    // Both values are in range on their own, but there is no 30 February.
    o.start.month = 2;
    o.start.day = 30;
    EXPECT_TRUE(refused(o));

    // Here the options are fine and the path is at fault; the message must still name it.
    std::string error;
    EXPECT_FALSE(synthesize_record(dir.file("no/such/folder/x.doz"), SynthOptions{}, &error));
    EXPECT_NE(error.find("no/such/folder/x.doz"), std::string::npos) << error;
}

// ---- what our reader makes of it ------------------------------------------------------------

TEST(RecordSynthReader, OpenScanListsAndGSensor) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 12;
    o.fps = 10;
    o.junk_before = 5000;
    // Counted from 0, so these are the fourth and fifth seconds; the loop at the end looks for
    // them.
    o.no_fix_seconds = {3, 4};
    o.start = {2026, 12, 0, 31, 23, 59, 55, 0};
    SynthReport rep;
    const std::string path = test::make_record(dir, o, &rep);
    FileIO f;
    ASSERT_TRUE(f.open(path));

    const OpenScan scan = open_scan(f);
    EXPECT_EQ(scan.first_info_position, rep.info_positions.front());
    EXPECT_EQ(scan.last_info_position, rep.info_positions.back());
    EXPECT_EQ(scan.start_time, pack_date_time(26, 12, 31, 23, 59, 55));
    // The last of the 12 info chunks is 11 s after 23:59:55, which crosses midnight into the new
    // year.
    EXPECT_EQ(scan.end_time, pack_date_time(27, 1, 1, 0, 0, 6));

    std::vector<uint32_t> infos(rep.info_positions.begin(), rep.info_positions.end());
    EXPECT_EQ(list_positions(f, kPositionsInfo), infos);
    std::vector<uint32_t> pictures;
    // The reader lists a picture 4 bytes into its chunk, the report at the chunk's start.
    for (int64_t v : rep.video_positions) pictures.push_back(uint32_t(v + 4));
    EXPECT_EQ(list_positions(f, kPositionsVideo), pictures);

    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    get_g_sensor(f, &x, &y, &z, &has_gps);
    // One G-sensor value per picture, so an index into y is also a picture number; the checks on
    // braking below depend on that.
    ASSERT_EQ(y.size(), pictures.size());
    EXPECT_EQ(has_gps, 1);
    // Resting on the road: about 1 g down, little sideways; the braking in the middle shows.
    auto milli_g = [](int32_t raw) { return gsensor_milli_g(uint8_t(raw)); };
    for (int32_t v : z) EXPECT_NEAR(milli_g(v), 1000, 250);
    // Starts at 0, so only a negative value, which braking gives on this axis, can replace it.
    int32_t hardest = 0, hardest_at = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (milli_g(y[i]) < hardest) hardest = milli_g(y[i]), hardest_at = int32_t(i);
    EXPECT_LT(hardest, -400);
    // At 10 pictures per second braking covers pictures 60 to 74; the upper bound of 80 leaves
    // half a second of slack.
    EXPECT_GE(hardest_at, 6 * 10);  // braking starts at the middle (6 s) and lasts 1.5 s
    EXPECT_LT(hardest_at, 8 * 10);
    // The first 5 s lie before the braking and must not look like it.
    for (size_t i = 0; i < 5 * 10; ++i) EXPECT_GT(milli_g(y[i]), -200) << "picture " << i;

    // GPS and timestamps as the read thread sees them.
    ChunkWalker walker(f);
    // The calls above used the same file object, so the walk is set to the first byte explicitly.
    ASSERT_TRUE(f.seek(0, 0));
    ReadContext ctx;
    Chunk chunk;
    // Starts at -1 so that the first info chunk makes it 0.
    int second = -1, in_second = 0;
    for (ChunkKind k; (k = walker.next(&chunk)) != ChunkKind::End;) {
        if (k == ChunkKind::Info) {
            // Must come before the second's pictures are read, since read_media_sample takes rate
            // and GPS values from ctx.
            ctx.apply_info(chunk.info, chunk.start);
            ++second;
            in_second = 0;
            SCOPED_TRACE("second " + std::to_string(second));
            EXPECT_EQ(ctx.frame_rate, 10);
            // A second without a fix clears the position; the one before is not carried on.
            if (second == 3 || second == 4) {
                EXPECT_EQ(ctx.gps.latitude, kNoPosition);
                EXPECT_EQ(chunk.info.status & 1, 0);
            } else {
                EXPECT_NEAR(ctx.gps.latitude, 37.55, 0.06);  // central Seoul
                EXPECT_NEAR(ctx.gps.longitude, 126.97, 0.06);
                // The speed is in knots, and one knot is 1.852 km/h.
                EXPECT_GT(ctx.gps.speed * 1.852, 5.0);  // km/h
                EXPECT_LT(ctx.gps.speed * 1.852, 70.0);
            }
        } else if (k == ChunkKind::Video) {
            auto sample = read_media_sample(walker, chunk, ctx);
            ASSERT_TRUE(sample);
            // Pictures are 100 ms apart at 10 per second: the fourth one of second 2 is at 2000 +
            // 300 = 2300.
            EXPECT_EQ(sample->timestamp, second * 1000 + in_second * 100);
            EXPECT_EQ(sample->key_frame != 0, in_second == 0);
            ++in_second;
        } else if (k == ChunkKind::Audio) {
            EXPECT_EQ(chunk.audio.timestamp, uint32_t(second * 1000));
        }
    }
    // Twelve info chunks counted from 0 end at 11, so the walk did not stop early.
    EXPECT_EQ(second, 11);
}

TEST(RecordSynthReader, DamagedBlockCostsOneSecondOnly) {
    TempDir dir;
    SynthOptions o;
    o.seconds = 6;
    o.fps = 5;
    o.damaged_block = true;
    SynthReport rep;
    const std::string path = test::make_record(dir, o, &rep);
    ASSERT_EQ(rep.damaged_second, 3);
    // The report still lists the damaged info chunk, so the expected lists below have to leave it
    // out themselves.
    ASSERT_EQ(rep.damaged_position, rep.info_positions[3]);
    FileIO f;
    ASSERT_TRUE(f.open(path));
    std::vector<uint32_t> infos;
    for (int s : {0, 1, 2, 4, 5}) infos.push_back(uint32_t(rep.info_positions[size_t(s)]));
    EXPECT_EQ(list_positions(f, kPositionsInfo), infos);
    // The lost block held the second's first picture; the walk then looks only at block
    // starts until the second's audio chunk, so of the rest of that second it finds only a
    // picture whose chunk happens to start a block.
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < rep.video_positions.size(); ++i) {
        const int64_t v = rep.video_positions[i];
        // At 5 pictures per second i / 5 is the second and i % 5 the place in it. Picture 15 goes
        // with the damaged block; 16 to 19 are found only if their chunk starts at a multiple of
        // 2048.
        const bool lost = i / 5 == 3 && (i % 5 == 0 || v % 2048 != 0);
        if (!lost) expected.push_back(uint32_t(v + 4));
    }
    // The five undamaged seconds alone give 25 pictures. This guards the expected list itself,
    // which is worked out from the report.
    EXPECT_GE(expected.size(), size_t(5 * 5));
    EXPECT_EQ(list_positions(f, kPositionsVideo), expected);
    const OpenScan scan = open_scan(f);
    // The damage in the middle must not keep the scan from finding the last info chunk.
    EXPECT_EQ(scan.last_info_position, rep.info_positions[5]);
}

// ---- kovtool synth ---------------------------------------------------------------------------

TEST(KovtoolSynth, WritesNamesAndRefuses) {
    TempDir dir;
    const std::string tool = test::kovtool_path();
    // Given a folder, synth makes up the file name from kind and start time and prints the full
    // path.
    auto r = test::run_program({tool,
                                "synth",
                                dir.path(),
                                "--kind",
                                "manual",
                                "--start",
                                "2026-12-19 17:15:00",
                                "--length",
                                "2",
                                "--size",
                                "1280x1024",
                                "--fps",
                                "5",
                                "--no-fix",
                                "0,1",
                                "--no-audio",
                                "--junk",
                                "100",
                                "--seed",
                                "3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("EVTp_261219_171500.doz") + "\n");
    const auto b = test::read_file(dir.file("EVTp_261219_171500.doz"));
    const RawWalk w = raw_walk(b);
    ASSERT_EQ(w.info.size(), 2u);
    EXPECT_TRUE(w.audio.empty());
    // 100 bytes of junk are filled up to one block, so the first info chunk is at 2048.
    EXPECT_EQ(w.info[0], 2048);
    EXPECT_EQ(b[size_t(w.info[0]) + 12], 1);
    EXPECT_EQ(b[size_t(w.info[0]) + 14], 5);
    // V in the status field of an RMC sentence means no valid fix; the text is still there, unlike
    // with --no-gps.
    EXPECT_NE(info_gps(b, w.info[1]).find(",V,"), std::string::npos);

    // A path ending in .doz is used as given, without a made-up name.
    r = test::run_program(
        {tool, "synth", dir.file("given.doz"), "--length", "1", "--no-gps", "--damage"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("given.doz") + "\n");

    struct Bad {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Each of these is a usage error, and the message has to name the option or value at fault.
    const Bad bad[] = {
        {{"--fps", "25"}, 2, "--fps"},
        {{"--size", "800x600"}, 2, "--size"},
        {{"--kind", "event"}, 2, "--kind"},
        {{"--start", "2026-13-01 00:00:00"}, 2, "date"},
        {{"--start", "yesterday"}, 2, "--start"},
        {{"--length", "-3"}, 2, "--length"},
        {{"--no-fix", "1,x"}, 2, "--no-fix"},
        {{"--bogus"}, 2, "--bogus"},
        {{"--length"}, 2, "--length"},
    };
    for (const Bad& c : bad) {
        // The folder is valid in each case, so only the added options can cause the refusal.
        std::vector<std::string> argv = {tool, "synth", dir.path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        r = test::run_program(argv);
        EXPECT_EQ(r.exit_code, c.code) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The command line is in order but the folder does not exist, so this is a failed run, 1, and
    // not a usage error.
    r = test::run_program({tool, "synth", dir.file("missing/x.doz"), "--length", "1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(dir.file("missing/x.doz")), std::string::npos) << r.err;
    // Neither a folder nor a .doz name, so it is refused as wrong usage.
    r = test::run_program({tool, "synth", dir.file("not-a-record.txt")});
    EXPECT_EQ(r.exit_code, 2);
    r = test::run_program({tool, "synth", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("--no-fix"), std::string::npos);
}

}  // namespace
}  // namespace kov
