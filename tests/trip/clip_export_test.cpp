// The clip export read back with ffprobe and ffmpeg: copied pictures decode exactly as the
// record's own payloads do, records join without a gap, the sound lasts as long as the
// pictures, a range is cut at key frames, and nothing is left behind on a stop or a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "trip/clip_export.h"
#include "tests/engine/record_bytes.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

const std::string kFfprobe = "/usr/bin/ffprobe";
const std::string kFfmpeg = "/usr/bin/ffmpeg";

// Drops blank lines, so callers can look at l[0] or parse a line without checking for an empty
// one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// The H.264 payloads of pictures [from, to) of a synthesized record, as one Annex B stream.
std::string raw_stream(const std::string& record, const SynthReport& rep, size_t from, size_t to,
                       const test::TempDir& dir, const std::string& name) {
    // A picture's position points at a 16-byte header with the payload size, little-endian, at
    // offset 4. A picture at 1000 with size 100 contributes bytes 1016 up to, not including, 1116.
    const std::vector<uint8_t> bytes = test::read_file(record);
    std::vector<uint8_t> out;
    for (size_t i = from; i < to; ++i) {
        const size_t at = size_t(rep.video_positions[i]);
        const uint32_t size = test::le32(bytes, at + 4);
        out.insert(out.end(), bytes.begin() + ptrdiff_t(at + 16),
                   bytes.begin() + ptrdiff_t(at + 16 + size));
    }
    const std::string path = dir.file(name);
    test::write_file(path, out);
    return path;
}

// Per-picture MD5s of the decoded pictures (ffmpeg's framemd5 hash column).
std::vector<std::string> frame_md5s(const std::vector<std::string>& input_args) {
    // The input arguments go ahead of the output options because ffmpeg applies options to the
    // file that follows them; a raw stream needs its "-f h264" before "-i".
    std::vector<std::string> argv = {kFfmpeg, "-v", "error"};
    argv.insert(argv.end(), input_args.begin(), input_args.end());
    for (const char* a : {"-map", "0:v", "-f", "framemd5", "-"}) argv.push_back(a);
    const test::RunResult r = test::run_program(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> md5;
    for (const std::string& l : lines(r.out))
        if (l[0] != '#') md5.push_back(l.substr(l.rfind(',') + 1));
    return md5;
}

// Presentation times in seconds, in the order the packets are stored. The stream is an ffprobe
// specifier such as "v:0" or "a:0".
std::vector<double> packet_times(const std::string& mp4, const char* stream) {
    const test::RunResult r =
        test::run_program({kFfprobe, "-v", "error", "-select_streams", stream, "-show_entries",
                           "packet=pts_time", "-of", "csv=p=0", mp4});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<double> t;
    for (const std::string& l : lines(r.out)) t.push_back(std::stod(l));
    return t;
}

double stream_duration(const std::string& mp4, const char* stream) {
    const test::RunResult r =
        test::run_program({kFfprobe, "-v", "error", "-select_streams", stream, "-show_entries",
                           "stream=duration", "-of", "csv=p=0", mp4});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Gives -1 when ffprobe prints nothing, as for a stream that does not exist, so a duration
    // check fails instead of std::stod throwing on empty text.
    return r.out.empty() ? -1 : std::stod(r.out);
}

// Ten pictures a second make picture i fall at i * 100 ms, which the expected counts and times
// below rely on. The start second shifts only the recording's clock time.
SynthOptions small(int seconds, int start_second = 0) {
    SynthOptions o;
    o.seconds = seconds;
    o.fps = 10;
    o.start = test::calendar_time(2026, 12, 18, 8, 30, start_second);
    return o;
}

// Sets only the files and the output; a request left like this exports the records from beginning
// to end.
ClipRequest request(std::vector<std::string> files, const std::string& out) {
    ClipRequest r;
    r.files = std::move(files);
    r.out = out;
    return r;
}

TEST(ClipExport, CopiedPicturesDecodeExactlyAsTheRecordsOwnAndTheSoundLastsAsLong) {
    test::TempDir dir;
    SynthReport rep;
    const std::string rec = test::make_record(dir, small(4), &rep);
    const std::string out = dir.file("clip.mp4");
    const ClipResult r = export_clip(request({rec}, out));
    ASSERT_EQ(r.status, ClipResult::Done) << r.error;
    EXPECT_EQ(r.pictures, 40);

    const std::vector<std::string> clip = frame_md5s({"-i", out});
    const std::string raw = raw_stream(rec, rep, 0, rep.video_positions.size(), dir, "raw.h264");
    const std::vector<std::string> own = frame_md5s({"-f", "h264", "-i", raw});
    // Checked first so that two empty lists, from decodes that both failed, cannot pass as equal.
    ASSERT_EQ(own.size(), 40u);
    EXPECT_EQ(clip, own);
    EXPECT_NEAR(stream_duration(out, "a:0"), 4.0, 0.15);
    EXPECT_NEAR(stream_duration(out, "v:0"), 4.0, 0.15);
}

TEST(ClipExport, TwoRecordsJoinIntoOneTimelineWithoutAGap) {
    test::TempDir dir;
    // Each record's timestamps start at 0 again; the second was recorded a minute later.
    const std::string a = test::make_record(dir, small(3), "a.doz");
    // Starts at 08:30:59, while the first record ends at 08:30:03. The clip must close these 56
    // seconds.
    const std::string b = test::make_record(dir, small(2, 59), "b.doz");
    const std::string out = dir.file("joined.mp4");
    const ClipResult r = export_clip(request({a, b}, out));
    ASSERT_EQ(r.status, ClipResult::Done) << r.error;

    const std::vector<double> t = packet_times(out, "v:0");
    ASSERT_EQ(t.size(), 50u);
    EXPECT_NEAR(t.front(), 0.0, 1e-9);
    // 30 + 20 pictures, with the join between 29 and 30. Each step must be one picture long,
    // within a tolerance for timestamp rounding.
    for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 0.1, 0.0015) << i;
    EXPECT_NEAR(stream_duration(out, "a:0"), 5.0, 0.15);
    const std::vector<double> at = packet_times(out, "a:0");
    // Sound times must keep rising across the join; starting again at 0 with the second record
    // would break this.
    for (size_t i = 1; i < at.size(); ++i) EXPECT_GT(at[i], at[i - 1]);
}

TEST(ClipExport, ARangeStartsAtTheKeyFrameBeforeItsStart) {
    test::TempDir dir;
    SynthReport rep;
    const std::string rec = test::make_record(dir, small(6), &rep);
    // A start moves back to its key frame while the end stays exact and exclusive. From 2.5,
    // picture 25, the clip begins at 20; up to 4.5 it ends with 44. Clock times count from the
    // record's 08:30:00, so 08:30:02 is 2 seconds in. The end 0.35 still takes in picture 3, at
    // 0.3.
    struct Case {
        const char* from;
        const char* to;
        size_t first, end;  // pictures of the record in the clip
    };
    // Key frames at every second (every 10th picture).
    const Case cases[] = {
        {"2.5", "4.5", 20, 45},
        {"08:30:02", "08:30:04", 20, 40},
        {"0", "0.35", 0, 4},
        {"5.85", "", 50, 60},
    };
    for (const Case& c : cases) {
        ClipRequest req = request({rec}, dir.file("cut.mp4"));
        ASSERT_TRUE(parse_clip_time(c.from, &req.from));
        // An empty end leaves req.to at its default, and the clip runs to the end of the record.
        if (*c.to) {
            ASSERT_TRUE(parse_clip_time(c.to, &req.to));
        }
        const ClipResult r = export_clip(req);
        ASSERT_EQ(r.status, ClipResult::Done) << c.from << " " << r.error;
        const std::vector<std::string> clip = frame_md5s({"-i", req.out});
        // The range begins at a key frame, so the raw stream cut from it decodes by itself and can
        // be compared picture by picture.
        const std::vector<std::string> own = frame_md5s(
            {"-f", "h264", "-i", raw_stream(rec, rep, c.first, c.end, dir, "cut.h264")});
        EXPECT_EQ(clip.size(), c.end - c.first) << c.from;
        EXPECT_EQ(clip, own) << c.from;
        // The sound must be cut at the key frame too, not at the requested start: 20 to 45 gives
        // 2.5 seconds, although only 2.0 were asked for.
        EXPECT_NEAR(stream_duration(req.out, "a:0"), (c.end - c.first) / 10.0, 0.15) << c.from;
    }
}

TEST(ClipExport, AnEncodedClipStartsExactlyAndCarriesWhatThePainterDrew) {
    test::TempDir dir;
    const std::string rec = test::make_record(dir, small(4));
    ClipRequest req = request({rec}, dir.file("painted.mp4"));
    // Lies between pictures 12 (1.2 s) and 13 (1.3 s). Encoding need not begin at a key frame, so
    // the clip starts at 13 rather than going back to 10.
    ASSERT_TRUE(parse_clip_time("1.25", &req.from));
    ASSERT_TRUE(parse_clip_time("3", &req.to));
    std::vector<int64_t> painted;  // the pictures the painter was given, by their timestamps
    // The painter writes straight into the picture about to be encoded. Rows are strides[0] bytes
    // apart, which may be more than the width, so the offset uses the stride and not w.
    req.painter = [&](uint8_t* const planes[3], const int strides[3], int w, int h,
                      const FrameInfo& frame) {
        painted.push_back(frame.timestamp);
        for (int y = 0; y < 64 && y < h; ++y)
            for (int x = 0; x < 64 && x < w; ++x) planes[0][size_t(y) * strides[0] + x] = 235;
    };
    const ClipResult r = export_clip(req);
    ASSERT_EQ(r.status, ClipResult::Done) << r.error;
    // Pictures 13 to 29 (100 ms each), in order, each drawn once.
    ASSERT_EQ(painted.size(), 17u);
    // Runs from 1300 to 2900 ms; the picture at exactly 3.0 s is left out because the end is
    // exclusive.
    for (size_t i = 0; i < painted.size(); ++i) EXPECT_EQ(painted[i], int64_t(1300 + 100 * i));
    EXPECT_EQ(packet_times(req.out, "v:0").size(), 17u);

    const std::string pgm = dir.file("first.pgm");
    const test::RunResult d = test::run_program(
        {kFfmpeg, "-v", "error", "-y", "-i", req.out, "-frames:v", "1", "-pix_fmt", "gray", pgm});
    ASSERT_EQ(d.exit_code, 0) << d.err;
    const std::vector<uint8_t> img = test::read_file(pgm);
    ASSERT_GE(img.size(), size_t(640 * 480));
    // A PGM file has a text header of varying length before its pixels, so the 640 x 480 gray
    // bytes are counted back from the end of the file.
    const uint8_t* pixels = img.data() + img.size() - 640 * 480;
    // Row 10, column 10 is well inside the 64 x 64 block. The limit is below the 235 written
    // because encoding is lossy.
    EXPECT_GT(pixels[10 * 640 + 10], 220);  // the drawn block
    EXPECT_NEAR(stream_duration(req.out, "a:0"), 1.7, 0.15);
}

TEST(ClipExport, AStopOrAFailureLeavesNoFileAndKeepsAnEarlierOne) {
    test::TempDir dir;
    const std::string rec = test::make_record(dir, small(3));
    const std::string out = dir.file("clip.mp4");
    test::write_text_file(out, "earlier clip");

    std::atomic<bool> stop{false};
    ClipRequest req = request({rec}, out);
    req.stop = &stop;
    // Asks for the stop from inside the export, after 5 of the 30 pictures, when output is already
    // under way.
    req.progress = [&](int64_t done, int64_t) {
        if (done == 5) stop = true;
    };
    EXPECT_EQ(export_clip(req).status, ClipResult::Stopped);

    ClipRequest empty = request({rec}, out);
    // 100 seconds is past the end of the 3-second record, so no picture is in the range.
    ASSERT_TRUE(parse_clip_time("100", &empty.from));
    const ClipResult r = export_clip(empty);
    EXPECT_EQ(r.status, ClipResult::BadInput);
    EXPECT_NE(r.error.find("range"), std::string::npos);

    const ClipResult missing = export_clip(request({dir.file("none.doz")}, out));
    EXPECT_EQ(missing.status, ClipResult::BadInput);
    EXPECT_NE(missing.error.find("none.doz"), std::string::npos);

    // Checked after all three exports, which had the same output path: none of them may have
    // touched the earlier clip.
    EXPECT_EQ(test::read_text_file(out), "earlier clip");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the record and the earlier clip: no temporary file
}

TEST(ClipExport, ARecordWithoutKeyPicturesIsNamed) {
    test::TempDir dir;
    test_bytes::RecordBytes bytes;
    bytes.info(test_bytes::InfoFields{});
    // Thirty pictures, none flagged as a key picture, so there is nowhere a decoder could start.
    for (int i = 0; i < 30; ++i) bytes.video(false, 40);
    const std::string keyless = dir.file("keyless.doz");
    ASSERT_TRUE(bytes.write(keyless));
    const ClipResult r = export_clip(request({keyless}, dir.file("clip.mp4")));
    EXPECT_EQ(r.status, ClipResult::BadInput);
    // The whole message is compared, including the path, so that among several records the user
    // can tell which one is at fault.
    EXPECT_EQ(r.error, keyless + ": no key picture to start a clip at");
    EXPECT_FALSE(test::file_exists(dir.file("clip.mp4")));
}

}  // namespace
}  // namespace kov
