// The record commands of kovtool, run as a program: exact output, exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/record_bytes.h"
#include "tests/tools/kovtool_run.h"
#include "tests/support/fixtures.h"
#include "platform/still_image_file.h"

namespace {

using kov::test_bytes::InfoFields;
using kov::test_bytes::RecordBytes;
using kov::test_bytes::ScratchDir;

using kov::test::kovtool;
using kov::test::ToolRun;

// Builds small records byte by byte, runs kovtool's record commands on them through the shell and
// compares the printed text in full. Most tests share one fixture whose chunk positions are worked
// out by hand, so a change to it moves the numbers expected in several tests. Others cover an
// empty file, a record without an info chunk, wrong command lines and a picture under a record's
// name. The last test takes a synthesized record instead and checks the counts against the
// synthesizer's report.
InfoFields info_at(uint8_t second, uint32_t timestamp, std::string gps) {
    InfoFields f;
    // Year since 2000, month, day, hour, minute, second: 2014-06-01 10:00 plus the given second.
    const uint8_t date[7] = {14, 6, 1, 10, 0, second, 0};
    std::copy(date, date + 7, f.date);
    f.timestamp = timestamp;
    f.gps = std::move(gps);
    return f;
}

// 100 bytes of junk, then two seconds: info (GPS fix), key + other frame, audio; info without
// GPS text, one key frame.
std::string make_fixture(const ScratchDir& dir) {
    // The comments on the right give the offset at which each chunk starts. An info chunk takes
    // 128 bytes and a video chunk 16 plus its payload: 2048 + 128 = 2176, then 2176 + 16 + 50 =
    // 2242. The last one ends at 12416 + 16 + 10 = 12442, the file size scan prints.
    RecordBytes r;
    r.junk(100);
    r.pad();                                               // 2048
    r.info(info_at(10, 1000, kov::test_bytes::kRmc));      // 2048
    // Key flag, payload size, then the three raw G-sensor bytes; frames prints them back as 255,
    // 128, 127.
    r.video(true, 50, 0xFF, 0x80, 0x7F);                   // 2176
    r.video(false, 20, 1, 2, 3);                           // 2242
    r.pad();                                               // 4096
    // An audio chunk fills 8192 bytes, so the next info chunk lands at 4096 + 8192 = 12288.
    r.audio(1000);                                         // 4096
    InfoFields second = info_at(11, 2000, "");
    // A rate and a status unlike those of the first second show that a picture takes its values
    // from the info chunk before it.
    second.frame_rate = 25;
    second.status = 3;
    r.info(second);                                        // 12288
    r.video(true, 10, 0x10, 0x20, 0x30);                   // 12416
    const std::string path = dir.file("rec.doz");
    // ASSERT_TRUE cannot stand in a function that returns a value; a failed write is reported here
    // and the caller goes on.
    EXPECT_TRUE(r.write(path));
    return path;
}

// The two packed times are one second apart and differ by 65536, so the seconds start at bit 16 of
// the packed value.
TEST(KovtoolRecord, ScanPrintsTheOpenScanAndCounts) {
    ScratchDir dir;
    const std::string path = make_fixture(dir);
    const ToolRun r = kovtool(dir, "scan " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    // The fixture's sentence is dated 1994: no zone is 20 years off, so the days are drift.
    EXPECT_EQ(r.out,
              "{\"file_size\": 12442, \"first_info_position\": 2048, \"last_info_position\": "
              "12288, \"start_time\": \"2014-06-01 10:00:10\", \"end_time\": \"2014-06-01 "
              "10:00:11\", \"start_time_packed\": 1010496308853211136, \"end_time_packed\": "
              "1010496308853276672, \"info_chunks\": 2, \"video_chunks\": 3, \"key_frames\": 2, "
              "\"audio_chunks\": 1, \"has_gps\": 1, \"utc_offset_minutes\": -150, "
              "\"clock_drift_s\": -2518560309, \"time_zone\": null, "
              "\"zone_utc_offset_minutes\": null}\n");
}

// chunk_position lies 4 bytes into the chunk, after its mark: 2176 + 4 = 2180. The second
// picture's time is 1000 + 1000 / 30 = 1033. The third picture still has the speed and position of
// the first second, because an info chunk without GPS text leaves the last known ones in place.
TEST(KovtoolRecord, FramesPrintsOneSamplePerLine) {
    ScratchDir dir;
    const std::string path = make_fixture(dir);
    const ToolRun r = kovtool(dir, "frames " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"chunk_position\": 2180, \"info_position\": 2048, \"timestamp\": 1000, \"key\": 1, "
              "\"frame_rate\": 30, \"time\": \"2014-06-01 10:00:10\", \"gsensor\": [255, 128, 127], "
              "\"speed\": 22.4, \"latitude\": 48.117302, \"longitude\": 11.516666, \"status\": 7, "
              "\"payload_size\": 50}\n"
              "{\"chunk_position\": 2246, \"info_position\": 2048, \"timestamp\": 1033, \"key\": 0, "
              "\"frame_rate\": 30, \"time\": \"2014-06-01 10:00:10\", \"gsensor\": [1, 2, 3], "
              "\"speed\": 22.4, \"latitude\": 48.117302, \"longitude\": 11.516666, \"status\": 7, "
              "\"payload_size\": 20}\n"
              "{\"chunk_position\": 12420, \"info_position\": 12288, \"timestamp\": 2000, \"key\": 1, "
              "\"frame_rate\": 25, \"time\": \"2014-06-01 10:00:11\", \"gsensor\": [16, 32, 48], "
              "\"speed\": 22.4, \"latitude\": 48.117302, \"longitude\": 11.516666, \"status\": 3, "
              "\"payload_size\": 10}\n");
}

// Each raw byte is read as signed and multiplied by 16: 255 is -1 and gives -16, 0x80 gives -2048,
// 0x7F gives 2032. The lists run over the pictures in file order, one list per axis.
TEST(KovtoolRecord, GSensorPrintsMilliG) {
    ScratchDir dir;
    const std::string path = make_fixture(dir);
    const ToolRun r = kovtool(dir, "gsensor " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"has_gps\": 1, \"x\": [-16, 16, 256], \"y\": [-2048, 32, 512], "
                     "\"z\": [2032, 48, 768]}\n");
}

// Info positions are the chunk starts themselves, while video positions lie 4 bytes further in.
// The two calls also cover both spellings of --kind, before and after the file.
TEST(KovtoolRecord, PositionsByKind) {
    ScratchDir dir;
    const std::string path = make_fixture(dir);
    ToolRun r = kovtool(dir, "positions " + path + " --kind info");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2048\n12288\n");
    r = kovtool(dir, "positions --kind=video " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2180\n2246\n12420\n");
}

// A file of zero bytes counts as a record with nothing in it, so the commands succeed. Missing
// positions print as -1 and missing times as null. The zone's offset is null even with --tz given,
// as there is no start time to work it out for.
TEST(KovtoolRecord, EmptyFileIsUsableAndEmpty) {
    ScratchDir dir;
    const std::string path = dir.file("empty.doz");
    ASSERT_TRUE(RecordBytes().write(path));
    ToolRun r = kovtool(dir, "scan --tz Asia/Seoul " + path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"file_size\": 0, \"first_info_position\": -1, \"last_info_position\": -1, "
              "\"start_time\": null, \"end_time\": null, \"start_time_packed\": 0, "
              "\"end_time_packed\": 0, \"info_chunks\": 0, \"video_chunks\": 0, \"key_frames\": 0, "
              "\"audio_chunks\": 0, \"has_gps\": 0, \"utc_offset_minutes\": null, \"clock_drift_s\": null, "
              "\"time_zone\": \"Asia/Seoul\", \"zone_utc_offset_minutes\": null}\n");
    r = kovtool(dir, "frames " + path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // gsensor prints its one object even without pictures, unlike frames, which prints a line per
    // picture and so nothing here.
    r = kovtool(dir, "gsensor " + path);
    EXPECT_EQ(r.out, "{\"has_gps\": 0, \"x\": [], \"y\": [], \"z\": []}\n");
    r = kovtool(dir, "positions " + path + " --kind video");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// Values of the chunk itself (position, key, payload size) are still right; what an info chunk
// would supply stays at 0, -1 or null.
TEST(KovtoolRecord, FramesBeforeAnyInfoChunkHaveNoTime) {
    ScratchDir dir;
    RecordBytes r;
    r.video(true, 4, 0, 0, 0);
    const std::string path = dir.file("noinfo.doz");
    ASSERT_TRUE(r.write(path));
    const ToolRun run = kovtool(dir, "frames " + path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"chunk_position\": 4, \"info_position\": -1, \"timestamp\": 0, \"key\": 1, "
              "\"frame_rate\": 0, \"time\": null, \"gsensor\": [0, 0, 0], \"speed\": 0, "
              "\"latitude\": 0, \"longitude\": 0, \"status\": 0, \"payload_size\": 4}\n");
}

TEST(KovtoolRecord, UnusableInputAndUsageErrors) {
    ScratchDir dir;
    const std::string path = make_fixture(dir);
    const std::string missing = dir.file("missing.doz");
    // The space at the end of each name separates it from the argument appended to it, and also
    // matches the usage line checked below.
    for (const char* cmd : {"scan ", "frames ", "gsensor "}) {
        ToolRun r = kovtool(dir, cmd + missing);
        EXPECT_EQ(r.status, 1) << cmd;
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        r = kovtool(dir, cmd + dir.file(""));  // a folder
        EXPECT_EQ(r.status, 1) << cmd;
        EXPECT_EQ(kovtool(dir, cmd).status, 2) << cmd;
        EXPECT_EQ(kovtool(dir, cmd + path + " " + path).status, 2) << cmd;
        EXPECT_EQ(kovtool(dir, cmd + path + " --bogus").status, 2) << cmd;
        r = kovtool(dir, cmd + std::string("--help"));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(std::string("usage: kovtool ") + cmd), std::string::npos) << r.out;
    }
    // positions is tested apart from the loop because it needs --kind; without it the call would
    // end in a usage error before the missing file matters.
    ToolRun r = kovtool(dir, "positions " + missing + " --kind info");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(missing), std::string::npos);
    EXPECT_EQ(kovtool(dir, "positions " + path).status, 2);
    EXPECT_EQ(kovtool(dir, "positions " + path + " --kind").status, 2);
    r = kovtool(dir, "positions " + path + " --kind audio");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("info or video"), std::string::npos);
    // A repeated --kind is refused; neither value wins over the other.
    EXPECT_EQ(kovtool(dir, "positions " + path + " --kind info --kind video").status, 2);
    EXPECT_EQ(kovtool(dir, "positions --help").status, 0);
}

// A picture under a record's name holds no chunk: scan refuses it, naming the file.
TEST(KovtoolRecord, ScanOfAFileWithoutAnyChunkNamesIt) {
    ScratchDir dir;
    const std::string photo = dir.file("photo.doz");
    const std::vector<uint8_t> pixels(64 * 48 * 3, 0x80);
    kov::c_still_image_save_file jpeg;
    ASSERT_TRUE(jpeg.Save(photo, pixels.data(), int(pixels.size()), 64, 48, 70)) << jpeg.LastError();
    const ToolRun r = kovtool(dir, "scan " + photo);
    // Unlike the empty file above, a file that has bytes but no chunk is refused.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(photo + ": not a record file"), std::string::npos) << r.err;
}

TEST(KovtoolRecord, ScanCountsMatchTheSynthesizer) {
    kov::test::TempDir dir;
    kov::SynthOptions o;
    o.seconds = 3;
    o.fps = 15;
    // Junk at the front moves the first info chunk away from 0, so a scan that just assumed 0
    // would fail.
    o.junk_before = 500;
    kov::SynthReport rep;
    const std::string path = kov::test::make_record(dir, o, &rep);
    ASSERT_FALSE(path.empty());
    const auto r = kov::test::run_program({kov::test::kovtool_path(), "scan", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The comma after the number keeps 3 from matching 30. It also means this works only for a key
    // that is not the last one in the object.
    auto has = [&](const std::string& key, long long v) {
        EXPECT_NE(r.out.find("\"" + key + "\": " + std::to_string(v) + ","), std::string::npos)
            << key << " in " << r.out;
    };
    has("file_size", rep.file_size);
    has("first_info_position", rep.info_positions.front());
    has("last_info_position", rep.info_positions.back());
    has("info_chunks", (long long)rep.info_positions.size());
    has("video_chunks", (long long)rep.video_positions.size());
    has("key_frames", rep.key_frames);
    has("audio_chunks", (long long)rep.audio_positions.size());
    EXPECT_NE(r.out.find("\"start_time\": \"2026-12-18 08:30:00\""), std::string::npos) << r.out;
    // The end time is that of the last info chunk: three chunks at seconds 0, 1 and 2 give
    // 08:30:02, not 08:30:03.
    EXPECT_NE(r.out.find("\"end_time\": \"2026-12-18 08:30:02\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"has_gps\": 1,"), std::string::npos) << r.out;
    // The synthesizer's recorder keeps Korean time to the second.
    EXPECT_NE(r.out.find("\"utc_offset_minutes\": 540, \"clock_drift_s\": 0, \"time_zone\": null"),
              std::string::npos) << r.out;

    const auto frames = kov::test::run_program({kov::test::kovtool_path(), "frames", path});
    ASSERT_EQ(frames.exit_code, 0);
    // One line per picture: 3 s at 15 per second make 45.
    EXPECT_EQ(size_t(std::count(frames.out.begin(), frames.out.end(), '\n')),
              rep.video_positions.size());
}

}  // namespace
