/*
 * Converts synthesized records to AVI and checks the result from two sides: ffmpeg tools and raw
 * header bytes tell what was written, the engine's own chunk walker tells what the record held. A
 * test makes a record in a temporary directory, in some cases patches, prefixes or cuts its bytes,
 * converts it, then compares streams, packets and payloads. The later tests look at the job
 * instead: one outcome per record asked for, stops, the size limit, names and progress. Output
 * directories must exist before a conversion, as the converter fails without them.
 */
#include "features/output/avi_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "tests/support/avi_probe.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

// What the record holds, read with the engine's walker.
struct RecordContent {
    std::vector<std::vector<uint8_t>> video;
    // Runs parallel to video: key[i] tells whether video[i] is a key frame.
    std::vector<bool> key;
    std::vector<uint8_t> audio;  // all payloads, in order
};

// Walks the record chunk by chunk and copies the video and audio payloads, passing over other
// kinds. A file that cannot be opened gives empty content, not a failure, so a caller that relies
// on the content should check its size.
RecordContent read_record(const std::string& path) {
    RecordContent c;
    FileIO file;
    if (!file.open(path)) return c;
    ChunkWalker walker(file);
    Chunk chunk;
    for (;;) {
        const ChunkKind kind = walker.next(&chunk);
        if (kind == ChunkKind::End) break;
        if (kind == ChunkKind::Video) {
            // read_payload gets only a pointer, so the buffer must have the chunk's full payload
            // size beforehand.
            std::vector<uint8_t> p(chunk.video.payload_size);
            walker.read_payload(p.data());
            c.video.push_back(std::move(p));
            c.key.push_back(chunk.video.key);
        } else if (kind == ChunkKind::Audio) {
            // Audio chunks carry no size that is read here: each payload has the same fixed
            // length.
            std::vector<uint8_t> p(kAudioPayloadSize);
            walker.read_payload(p.data());
            c.audio.insert(c.audio.end(), p.begin(), p.end());
        }
    }
    return c;
}

// Joins payloads without separators, the form in which a stream dumped by ffmpeg comes back. Equal
// results therefore prove the bytes and their order, but not where one frame ends and the next
// begins.
std::vector<uint8_t> concat(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Converts one record and hands back its outcome. It creates the output directory first, because
// the converter does not. The count is checked with EXPECT, since gtest's ASSERT macros cannot be
// used in a function that returns a value; the empty case then needs its own return.
BackupOutcome convert_one(const test::TempDir&, const std::string& record,
                          const std::string& out) {
    std::filesystem::create_directories(out);
    const auto outcomes = ConvertRecordsToAvi({record}, out, {});
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? BackupOutcome{} : outcomes[0];
}

// The strf of the video stream: the first strf in the file.
std::vector<uint8_t> video_format(const std::vector<uint8_t>& avi) {
    // Copied into a string only to search for the chunk name; the bytes returned come from the
    // vector.
    const std::string s(avi.begin(), avi.end());
    const size_t at = s.find("strf");
    if (at == std::string::npos) return {};
    // A RIFF chunk is a four-byte name, a four-byte little-endian size, then the data: the size is
    // at +4 and the format itself starts at +8.
    const uint32_t size = test::le32(avi, at + 4);
    return std::vector<uint8_t>(avi.begin() + long(at) + 8, avi.begin() + long(at) + 8 + size);
}

TEST(AviConversion, StreamsHeadersAndPayloadsAsRecorded) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 3;
    const std::string record = test::make_record(dir, o);
    ASSERT_FALSE(record.empty());
    const BackupOutcome r = convert_one(dir, record, dir.file("out"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.dest, dir.file("out") + "/" + AviNameOf(FileNameOf(record)));
    EXPECT_EQ(r.dest.substr(r.dest.size() - 4), ".avi");

    const auto streams = test::probe_streams(r.dest);
    // The order matters below: video is stream 0, text 1 and audio 2, and the packet probes pick
    // streams by these numbers.
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[0].at("codec_tag_string"), "H264");
    EXPECT_EQ(streams[0].at("width"), "640");
    EXPECT_EQ(streams[0].at("height"), "480");
    EXPECT_EQ(streams[0].at("r_frame_rate"), "30/1");
    // 3 seconds at 30 pictures a second.
    EXPECT_EQ(streams[0].at("nb_frames"), "90");
    EXPECT_EQ(streams[0].at("tag:title"), "VideoStream");
    // The 44-byte format: the 4 bytes past the usual 40 reach the reader as extra data.
    EXPECT_EQ(streams[0].at("extradata_size"), "4");
    EXPECT_EQ(streams[1].at("codec_type"), "subtitle");
    EXPECT_EQ(streams[1].at("nb_frames"), "90");  // one text sample per video sample
    EXPECT_EQ(streams[1].at("tag:title"), "TextStream");
    EXPECT_EQ(streams[2].at("codec_type"), "audio");
    EXPECT_EQ(streams[2].at("codec_name"), "pcm_mulaw");
    EXPECT_EQ(streams[2].at("sample_rate"), "8000");
    EXPECT_EQ(streams[2].at("channels"), "1");
    EXPECT_EQ(streams[2].at("tag:title"), "AudioStream");

    const auto avi = test::read_file(r.dest);
    const auto fmt = video_format(avi);
    ASSERT_EQ(fmt.size(), 44u);
    // The offsets are those of BITMAPINFOHEADER: its own size at 0, planes at 12, bits per pixel
    // at 14, compression at 16 and image size at 20. The image size is that of the unpacked 24-bit
    // picture, 640 * 480 * 3 = 921600, though the stream is compressed.
    EXPECT_EQ(test::le32(fmt, 0), 44u);
    EXPECT_EQ(test::le16(fmt, 12), 1);
    EXPECT_EQ(test::le16(fmt, 14), 24);
    EXPECT_EQ(std::string(fmt.begin() + 16, fmt.begin() + 20), "H264");
    EXPECT_EQ(test::le32(fmt, 20), 640u * 480u * 3u);
    // Covers the header's remaining 16 bytes and the 4 extra ones.
    for (size_t i = 24; i < 44; ++i) EXPECT_EQ(fmt[i], 0) << i;
    const std::string text(avi.begin(), avi.end());
    for (const char* handler : {"H264", "GAB2", "G711", "vids", "txts", "auds"})
        EXPECT_NE(text.find(handler), std::string::npos) << handler;

    // Video and audio bytes unchanged, key frames flagged where the record has them.
    const RecordContent rec = read_record(record);
    // Must hold before the comparisons: if the record could not be read, the expected content
    // would be empty.
    ASSERT_EQ(rec.video.size(), 90u);
    EXPECT_EQ(test::stream_bytes(r.dest, "0:v", "data", dir.file("v.raw")), concat(rec.video));
    EXPECT_EQ(test::stream_bytes(r.dest, "0:a", "mulaw", dir.file("a.raw")), rec.audio);
    const auto packets = test::probe_packets(r.dest, 0);
    ASSERT_EQ(packets.size(), rec.video.size());
    // Packet sizes show that each recorded frame became one packet of its own, which the joined
    // bytes above cannot tell. ffprobe starts the flags of a key frame with K.
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].at("size"), std::to_string(rec.video[i].size())) << i;
        EXPECT_EQ(packets[i].at("flags")[0] == 'K', bool(rec.key[i])) << i;
    }
    // Every text sample is one zero byte.
    EXPECT_EQ(test::stream_bytes(r.dest, "0:s", "data", dir.file("t.raw")),
              std::vector<uint8_t>(90, 0));
    // And the whole file decodes.
    EXPECT_EQ(test::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", r.dest, "-map", "0:v",
                                 "-map", "0:a", "-f", "null", "-"})
                  .exit_code,
              0);
}

// Uses a size, rate and sound setting unlike the other tests, so values fixed in the converter
// would show up here.
TEST(AviConversion, LargePictureSizeFromTheFirstInfoChunk) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    o.width = 1280;
    o.height = 1024;
    o.fps = 5;
    o.audio = false;
    const BackupOutcome r = convert_one(dir, test::make_record(dir, o), dir.file("out"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto streams = test::probe_streams(r.dest);
    ASSERT_EQ(streams.size(), 2u);  // no audio chunk, no audio stream
    EXPECT_EQ(streams[0].at("width"), "1280");
    EXPECT_EQ(streams[0].at("height"), "1024");
    EXPECT_EQ(streams[0].at("r_frame_rate"), "5/1");
    const auto fmt = video_format(test::read_file(r.dest));
    ASSERT_EQ(fmt.size(), 44u);
    // 1280 * 1024 * 3.
    EXPECT_EQ(test::le32(fmt, 20), 3932160u);
}

// Byte 13 of the info chunk: frames after the index passes it are left out until the next
// info chunk or key frame (the synthesizer writes one key frame per second).
TEST(AviConversion, FrameLimit) {
    // highest is the last frame index kept within a second, counted from 0, and expected is the
    // total over both seconds. With 9, frames 0 to 9 stay, 10 a second and 20 in all; with 0 one
    // frame a second stays, 2 in all. A limit of 200 lies beyond the 30 frames there are, so all
    // 60 stay.
    struct Case {
        int highest;
        int expected;
    };
    for (const Case c : {Case{29, 60}, Case{9, 20}, Case{0, 2}, Case{200, 60}}) {
        SCOPED_TRACE(c.highest);
        test::TempDir dir;
        SynthOptions o;
        o.seconds = 2;
        o.highest_frame_index = c.highest;
        const std::string record = test::make_record(dir, o);
        const BackupOutcome r = convert_one(dir, record, dir.file("out"));
        ASSERT_TRUE(r.ok) << r.error;
        const auto packets = test::probe_packets(r.dest, 0);
        EXPECT_EQ(int(packets.size()), c.expected);
        // The text stream shrinks with the video, keeping one text sample per frame written.
        EXPECT_EQ(int(test::probe_packets(r.dest, 1).size()), c.expected);
        // The frames kept are the first ones of each second.
        const RecordContent rec = read_record(record);
        // Second s starts at frame s * 30 of the record. For the limit 9 this picks frames 0 to 9
        // and 30 to 39, so a converter that kept the right number of wrong frames would fail.
        std::vector<std::vector<uint8_t>> kept;
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < c.expected / 2; ++i) kept.push_back(rec.video[size_t(s * 30 + i)]);
        EXPECT_EQ(test::stream_bytes(r.dest, "0:v", "data", dir.file("v.raw")), concat(kept));
    }
}

// A frame rate of 0 would give a stream no reader can time: such a record is written at 30.
TEST(AviConversion, FrameRateZeroIsWrittenAsThirty) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    SynthReport report;
    const std::string record = test::make_record(dir, o, &report);
    auto bytes = test::read_file(record);
    // The frame rate is byte 14 of an info chunk. It is zeroed in all of them, so no later chunk
    // can supply a usable rate.
    for (int64_t at : report.info_positions) bytes[size_t(at) + 14] = 0;
    const std::string zero = dir.file("zero.doz");
    test::write_file(zero, bytes);
    const BackupOutcome r = convert_one(dir, zero, dir.file("out"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto streams = test::probe_streams(r.dest);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].at("r_frame_rate"), "30/1");
    // The rate is replaced but no frame is dropped or added: 2 seconds of 30.
    EXPECT_EQ(streams[0].at("nb_frames"), "60");
}

TEST(AviConversion, VideoBeforeTheFirstInfoChunkIsLeftOut) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    const std::string record = test::make_record(dir, o);
    // A whole video chunk in the block before the record's first info chunk.
    std::vector<uint8_t> bytes(2048, 0);
    // The header needs just the key frame magic and the payload size; the 100 payload bytes stay
    // zero. The chunk is complete and fits well within the 2048 bytes, so it is left out for its
    // position and not for being damaged.
    const uint32_t magic = kVideoKeyMagic, size = 100;
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    const auto body = test::read_file(record);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const std::string shifted = dir.file("shifted.doz");
    test::write_file(shifted, bytes);
    const BackupOutcome r = convert_one(dir, shifted, dir.file("out"));
    ASSERT_TRUE(r.ok) << r.error;
    // 30 and not 31: only the record's own second of video is written. The expected bytes come
    // from the record without the added block.
    EXPECT_EQ(test::probe_packets(r.dest, 0).size(), 30u);
    EXPECT_EQ(test::stream_bytes(r.dest, "0:v", "data", dir.file("v.raw")),
              concat(read_record(record).video));
}

TEST(AviConversion, RecordCutShortKeepsWhatWasRecorded) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    SynthReport report;
    const std::string record = test::make_record(dir, o, &report);
    const auto bytes = test::read_file(record);
    const RecordContent rec = read_record(record);
    // The cuts below are placed by the synthesizer's reported offsets, one audio chunk per second.
    ASSERT_EQ(report.audio_positions.size(), 2u);

    {
        SCOPED_TRACE("cut inside the last audio payload");
        // Past the 32-byte chunk header and 3000 bytes into the payload of 8000. All 60 frames
        // still lie before this point, so only sound is lost.
        const size_t cut = size_t(report.audio_positions[1]) + 32 + 3000;
        const std::string path = dir.file("audio_cut.doz");
        test::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        const BackupOutcome r = convert_one(dir, path, dir.file("a"));
        ASSERT_TRUE(r.ok) << r.error;
        // The first second's 8000 bytes and the 3000 left of the second make 11000; padding brings
        // them to 16000, so the sound still lasts the full two seconds.
        std::vector<uint8_t> want(rec.audio.begin(), rec.audio.begin() + 8000 + 3000);
        want.resize(16000, 0xFF);  // the missing sound is mu-law silence
        EXPECT_EQ(test::stream_bytes(r.dest, "0:a", "mulaw", dir.file("a.raw")), want);
        EXPECT_EQ(test::probe_packets(r.dest, 0).size(), 60u);
    }
    {
        SCOPED_TRACE("cut inside a video payload");
        const size_t last = report.video_positions.size() - 1;  // the last of second 1
        // Past the 16-byte video header and 50 bytes into the payload of the last frame.
        const size_t cut = size_t(report.video_positions[last]) + 16 + 50;
        // If the frame were no longer than 50 bytes, the cut would not fall inside it and the case
        // would test nothing.
        ASSERT_GT(rec.video[last].size(), 50u);
        const std::string path = dir.file("video_cut.doz");
        test::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        const BackupOutcome r = convert_one(dir, path, dir.file("v"));
        ASSERT_TRUE(r.ok) << r.error;
        auto want = rec.video;
        want[last].resize(50);  // what was read of the frame
        EXPECT_EQ(test::stream_bytes(r.dest, "0:v", "data", dir.file("v.raw")), concat(want));
        // Only the first second's audio chunk was recorded before the cut.
        EXPECT_EQ(test::stream_bytes(r.dest, "0:a", "mulaw", dir.file("a.raw")),
                  std::vector<uint8_t>(rec.audio.begin(), rec.audio.begin() + 8000));
    }
}

// Each block uses its own output directory, so files from one case cannot satisfy the checks of
// another.
TEST(AviConversion, FailuresAndStops) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    const std::string a = test::make_record(dir, o, "a.doz");
    const std::string b = test::make_record(dir, o, "b.doz");
    {
        SCOPED_TRACE("AVI file cannot be created: the job ends there");
        const auto outcomes = ConvertRecordsToAvi({a, b}, dir.file("missing"), {});
        // The second record is never converted, yet it gets an outcome: results match the records
        // asked for by position.
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_FALSE(outcomes[0].ok);
        // rfind with position 0 matches only at the start: the error begins with the fixed text,
        // and the file's path follows somewhere after it.
        EXPECT_EQ(outcomes[0].error.rfind(kAviCreateError, 0), 0u) << outcomes[0].error;
        EXPECT_NE(outcomes[0].error.find(dir.file("missing") + "/a.avi"), std::string::npos);
        EXPECT_FALSE(outcomes[1].ok);
        // A job ended by an error marks the rest as failed with a reason; cancelled is kept for a
        // requested stop.
        EXPECT_FALSE(outcomes[1].cancelled);
        EXPECT_FALSE(outcomes[1].error.empty());
    }
    {
        SCOPED_TRACE("a missing record is reported, the others converted");
        std::filesystem::create_directories(dir.file("out"));
        const auto outcomes = ConvertRecordsToAvi({dir.file("gone.doz"), b}, dir.file("out"), {});
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_FALSE(outcomes[0].ok);
        EXPECT_EQ(outcomes[0].error, "no such file");
        EXPECT_TRUE(outcomes[1].ok);
        EXPECT_TRUE(test::file_exists(dir.file("out/b.avi")));
    }
    {
        SCOPED_TRACE("a stop asked for during the first file ends the job after it");
        std::filesystem::create_directories(dir.file("stop"));
        bool stop = false;
        BackupHooks hooks;
        std::vector<std::string> files;
        hooks.on_file = [&](const std::string& name) { files.push_back(name); };
        // The first progress report comes while a.doz is being converted, so the stop is already
        // wanted before that file is finished.
        hooks.on_progress = [&](uint64_t, int64_t) { stop = true; };
        hooks.stop_requested = [&] { return stop; };
        const auto outcomes = ConvertRecordsToAvi({a, b}, dir.file("stop"), hooks);
        ASSERT_EQ(outcomes.size(), 2u);
        // The file under way is completed and counts as a success; the stop takes effect before
        // the next one begins.
        EXPECT_TRUE(outcomes[0].ok);
        EXPECT_TRUE(outcomes[1].cancelled);
        // on_file gets the name of the AVI, not of the record, and is not called for the file that
        // was skipped.
        EXPECT_EQ(files, std::vector<std::string>{"a.avi"});
        EXPECT_FALSE(test::file_exists(dir.file("stop/b.avi")));
    }
    {
        SCOPED_TRACE("a file past the size limit is not left behind");
        std::filesystem::create_directories(dir.file("limit"));
        // An older file under the target name shows that a failed conversion leaves what was there
        // untouched, besides leaving no partial output.
        test::write_text_file(dir.file("limit/a.avi"), "older");
        // The last argument lowers the size limit to 30000 bytes, which this one-second record
        // exceeds, so no huge file is needed.
        const auto outcomes = ConvertRecordsToAvi({a}, dir.file("limit"), {}, 30000);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].ok);
        EXPECT_NE(outcomes[0].error.find("plain AVI"), std::string::npos) << outcomes[0].error;
        EXPECT_TRUE(test::read_text_file(dir.file("limit/a.avi")) == "older");
    }
}

TEST(AviConversion, NameAndProgress) {
    EXPECT_EQ(AviNameOf("CONT_261218_083000.doz"), "CONT_261218_083000.avi");
    // The extension is recognized in capitals too and replaced by a lower-case one.
    EXPECT_EQ(AviNameOf("x.DOZ"), "x.avi");
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 2;
    const std::string a = test::make_record(dir, o, "a.doz");
    std::filesystem::create_directories(dir.file("out"));
    std::vector<std::pair<uint64_t, int64_t>> reports;
    BackupHooks hooks;
    hooks.on_progress = [&](uint64_t d, int64_t t) { reports.emplace_back(d, t); };
    ASSERT_TRUE(ConvertRecordsToAvi({a}, dir.file("out"), hooks)[0].ok);
    ASSERT_FALSE(reports.empty());
    // Progress is measured in bytes of the record read, not of the AVI written, so the total is
    // known from the start.
    const int64_t size = int64_t(test::read_file(a).size());
    // Strictly rising: no report repeats or falls behind the one before. The last equals the
    // record's size, so a progress bar ends full, and the total stays the same throughout.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports.back().first, uint64_t(size));
    for (const auto& r : reports) EXPECT_EQ(r.second, size);
}

}  // namespace
}  // namespace kov
