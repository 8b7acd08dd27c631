/*
 * Builds small records in memory, writes them to a scratch directory and checks that the open
 * scan, the whole-file walks, the info searches and forward reading report the offsets and values
 * put in. Most tests go from RecordBytes or ScanRecord through open() to the reader under test;
 * read_forward() adds a walker and a context to collect samples. The last group takes its records
 * from the synthesizer and compares the readers with its report. Two conventions run through the
 * expectations: an info chunk is known by its start on a 2048-byte block, a video chunk by its
 * start plus 4.
 */
#include "engine/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/file_io.h"
#include "tests/engine/record_bytes.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using test_bytes::InfoFields;
using test_bytes::RecordBytes;
using test_bytes::ScratchDir;

// The date bytes are year since 2000, month, day, hour, minute, second and milliseconds, so
// at_time(0, 12, t) means 10:00:12 on 1 June 2014. The minute and second tell the info chunks of
// one record apart when a scan reports times. An empty gps leaves the chunk without GPS text.
InfoFields at_time(uint8_t minute, uint8_t second, uint32_t timestamp, std::string gps = "") {
    InfoFields f;
    const uint8_t date[7] = {14, 6, 1, 10, minute, second, 0};
    std::copy(date, date + 7, f.date);
    f.timestamp = timestamp;
    f.gps = std::move(gps);
    return f;
}

// Three seconds as the recorder writes them: info, video run, padding, audio.
struct ScanRecord {
    RecordBytes r;
    // Expected results in the form the walks report them: info chunks by their start, video chunks
    // by their start plus 4, just after the magic.
    std::vector<uint32_t> infos, videos;
    std::vector<int32_t> gx, gy, gz;
    // Leading junk is padded to the next block so that the first info chunk still starts on one:
    // 5000 bytes of junk put it at 6144.
    explicit ScanRecord(bool gps = true, size_t lead_junk = 0) {
        if (lead_junk) {
            r.junk(lead_junk);
            r.pad();
        }
        for (int s = 0; s < 3; ++s) {
            infos.push_back(uint32_t(r.info(at_time(0, uint8_t(10 + s), 1000u * s,
                                                    gps ? test_bytes::kRmc : ""))));
            for (int v = 0; v < 4; ++v) {
                // x differs for each of the twelve pictures, so a lost or swapped entry shows. It
                // runs from 0x70 to 0x8A and y starts at 0xF0, so bytes read as signed would come
                // out negative and fail.
                const uint8_t x = uint8_t(0x70 + v * 8 + s), y = uint8_t(0xF0 + s), z = uint8_t(v);
                // Payloads of 300, 1300, 2300 and 3300 bytes make the run of pictures cross block
                // boundaries, and the chunks after the first start away from them.
                videos.push_back(uint32_t(r.video(v == 0, uint32_t(300 + 1000 * v), x, y, z) + 4));
                gx.push_back(x);
                gy.push_back(y);
                gz.push_back(z);
            }
            r.pad();
            r.audio(1000u * s);
        }
    }
};

// Returns the FileIO it was given, so the call can stand as the argument of the reader under test:
// the file is written and opened before the reader runs. Records sharing one ScratchDir need
// different names if an earlier file is to be kept.
FileIO& open(FileIO& f, const ScratchDir& dir, const RecordBytes& r, const char* name = "r.doz") {
    EXPECT_TRUE(r.write(dir.file(name)));
    EXPECT_TRUE(f.open(dir.file(name)));
    return f;
}

// ---- open scan ------------------------------------------------------------------------------

TEST(OpenScan, FindsFirstAndLastInfoChunkAndTheirTimes) {
    ScratchDir dir;
    // The junk keeps the first info chunk away from offset 0, so the scan has to search for it.
    ScanRecord rec(true, 5000);
    FileIO f;
    const OpenScan s = open_scan(open(f, dir, rec.r));
    EXPECT_EQ(s.first_info_position, rec.infos.front());
    EXPECT_EQ(s.last_info_position, rec.infos.back());
    EXPECT_EQ(s.start_time, pack_date_time(14, 6, 1, 10, 0, 10));
    EXPECT_EQ(s.end_time, pack_date_time(14, 6, 1, 10, 0, 12));
}

TEST(OpenScan, LastInfoChunkMustBeFollowedByVideo) {
    ScratchDir dir;
    ScanRecord rec;
    rec.r.pad();
    // Its time is 10:05:00. Had the scan accepted this chunk, the end time would show minute 5
    // instead of the 10:00:12 of the last second with pictures.
    rec.r.info(at_time(5, 0, 9000));  // a closing info chunk with no picture after it
    FileIO f;
    const OpenScan s = open_scan(open(f, dir, rec.r));
    EXPECT_EQ(s.last_info_position, rec.infos.back());
    EXPECT_EQ(s.end_time, pack_date_time(14, 6, 1, 10, 0, 12));
}

TEST(OpenScan, InfoChunksWithoutVideoLeaveTheEarliestOneSeen) {
    ScratchDir dir;
    RecordBytes r;
    r.junk(100);
    r.pad();
    // Starts at 2048, after the padded junk. Neither this chunk nor the next has a picture behind
    // it, so both ends fall back to this one, and the end time shows minute 1, not 2.
    const size_t first = r.info(at_time(1, 0, 0));
    r.pad();
    r.info(at_time(2, 0, 0));
    FileIO f;
    const OpenScan s = open_scan(open(f, dir, r));
    EXPECT_EQ(s.first_info_position, int64_t(first));
    EXPECT_EQ(s.last_info_position, int64_t(first));
    EXPECT_EQ(s.end_time, pack_date_time(14, 6, 1, 10, 1, 0));
}

TEST(OpenScan, SingleInfoChunkAtTheStartIsBothEnds) {
    ScratchDir dir;
    RecordBytes r;
    r.info(at_time(3, 4, 0));
    r.video(true, 500);
    FileIO f;
    const OpenScan s = open_scan(open(f, dir, r));
    // 0 is a real position here; a record without an info chunk gives -1.
    EXPECT_EQ(s.first_info_position, 0);
    EXPECT_EQ(s.last_info_position, 0);
    EXPECT_EQ(s.start_time, s.end_time);
    // Without this check, two times left at 0 would pass as equal.
    EXPECT_NE(s.start_time, 0);
}

TEST(OpenScan, AudioChunkFirstIsJumpedOver) {
    ScratchDir dir;
    RecordBytes r;
    r.audio(0);
    const size_t info = r.info(at_time(0, 1, 1000));
    r.video(true, 10);
    FileIO f;
    const OpenScan s = open_scan(open(f, dir, r));
    EXPECT_EQ(s.first_info_position, int64_t(info));
    // An audio chunk takes four whole blocks, 4 * 2048 = 8192 bytes, so the info chunk after it is
    // aligned without padding.
    EXPECT_EQ(info, 8192u);
}

TEST(OpenScan, NothingFoundInEmptyTinyJunkOrCutFiles) {
    ScratchDir dir;
    RecordBytes empty, tiny, junk, cut;
    // Three bytes are fewer than one 4-byte magic.
    tiny.append(3, 0x34);
    junk.junk(10000);
    cut.info({});
    cut.bytes.resize(127);  // an info chunk cut short is no info chunk
    int n = 0;
    for (const RecordBytes* r : {&empty, &tiny, &junk, &cut}) {
        FileIO f;
        // Each record gets its own file name, which also labels a failed check.
        const std::string name = "e" + std::to_string(n++);
        const OpenScan s = open_scan(open(f, dir, *r, name.c_str()));
        EXPECT_EQ(s.first_info_position, -1) << name;
        EXPECT_EQ(s.last_info_position, -1) << name;
        EXPECT_EQ(s.start_time, 0) << name;
        EXPECT_EQ(s.end_time, 0) << name;
    }
    // A FileIO that was not opened reports no position either, just like an empty file.
    FileIO none;
    EXPECT_EQ(open_scan(none).first_info_position, -1);
}

// ---- whole-file walks -----------------------------------------------------------------------

TEST(WholeFileWalks, PositionsAndGSensorSeries) {
    ScratchDir dir;
    ScanRecord rec(true, 3000);
    FileIO f;
    open(f, dir, rec.r);
    f.seek(0, 12345);  // the walks start at 0 wherever the file is
    EXPECT_EQ(list_positions(f, kPositionsInfo), rec.infos);
    EXPECT_EQ(list_positions(f, kPositionsVideo), rec.videos);
    // A kind other than the two position constants gives an empty list, not a mixture.
    EXPECT_TRUE(list_positions(f, 5).empty());
    EXPECT_TRUE(list_positions(f, 0).empty());

    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    get_g_sensor(f, &x, &y, &z, &has_gps);
    EXPECT_EQ(x, rec.gx);
    EXPECT_EQ(y, rec.gy);  // raw bytes: 0xF0 stays 240
    EXPECT_EQ(z, rec.gz);
    EXPECT_EQ(has_gps, 1);

    // One walk gives what the separate walks give.
    const RecordIndex index = index_record(f);
    // Complete means the walk ran to its end without being stopped; StopFlagEndsTheWalk below
    // covers the other case.
    EXPECT_TRUE(index.complete);
    EXPECT_EQ(index.info_positions, rec.infos);
    EXPECT_EQ(index.video_positions, rec.videos);
    EXPECT_EQ(index.x, rec.gx);
    EXPECT_EQ(index.y, rec.gy);
    EXPECT_EQ(index.z, rec.gz);
    EXPECT_EQ(index.has_gps, 1);
}

TEST(WholeFileWalks, HasGpsOnlyWhenAnInfoChunkCarriesText) {
    ScratchDir dir;
    ScanRecord rec(false);
    FileIO f;
    open(f, dir, rec.r);
    int32_t has_gps = 0;
    std::vector<int32_t> x;
    // Series that are not wanted are passed as null. The x series must still hold one entry per
    // picture, as it does not depend on GPS text.
    get_g_sensor(f, &x, nullptr, nullptr, &has_gps);
    EXPECT_EQ(has_gps, 0);
    EXPECT_EQ(x.size(), rec.videos.size());
}

TEST(WholeFileWalks, TruncatedAndOversizedChunksKeepTheListsInStep) {
    ScratchDir dir;
    ScanRecord rec;
    // A damaged header claiming 6 MiB, then one more good second, then a frame cut short.
    rec.r.pad();
    // Just the header is written, with no 6 MiB behind it, and its position is left out of
    // rec.videos: the walk must not list it. The padding lets the next info chunk start on a
    // block, where the walk has to pick up again.
    rec.r.video_header(true, 6u << 20);
    rec.r.pad();
    rec.infos.push_back(uint32_t(rec.r.info(at_time(1, 0, 5000))));
    rec.videos.push_back(uint32_t(rec.r.video(true, 64, 1, 2, 3) + 4));
    // Claims 1000 bytes but 999 follow, so the chunk is one byte short at the end of the file and
    // is not expected in the list either.
    rec.r.video_header(false, 1000);
    rec.r.append(999);
    FileIO f;
    open(f, dir, rec.r);
    const auto videos = list_positions(f, kPositionsVideo);
    EXPECT_EQ(videos, rec.videos);
    EXPECT_EQ(list_positions(f, kPositionsInfo), rec.infos);
    std::vector<int32_t> x, y, z;
    int32_t gps = 0;
    get_g_sensor(f, &x, &y, &z, &gps);
    // Entry i of each series belongs to picture i, so a chunk that is not listed must not leave a
    // g-sensor value behind; one extra value would shift those after it.
    EXPECT_EQ(x.size(), videos.size());
    EXPECT_EQ(z.size(), videos.size());
    const RecordIndex index = index_record(f);
    EXPECT_EQ(index.video_positions, rec.videos);
    EXPECT_EQ(index.info_positions, rec.infos);
    EXPECT_EQ(index.x, x);
    EXPECT_EQ(index.z, z);
}

TEST(WholeFileWalks, StopFlagEndsTheWalk) {
    ScratchDir dir;
    ScanRecord rec;
    FileIO f;
    open(f, dir, rec.r);
    // Set before the walks begin, so each must return before it has collected anything.
    std::atomic<bool> stop{true};
    EXPECT_TRUE(list_positions(f, kPositionsVideo, &stop).empty());
    std::vector<int32_t> x;
    get_g_sensor(f, &x, nullptr, nullptr, nullptr, &stop);
    EXPECT_TRUE(x.empty());
    const RecordIndex index = index_record(f, &stop);
    EXPECT_FALSE(index.complete) << "a stopped walk must not be kept as the file's index";
    EXPECT_TRUE(index.video_positions.empty());
}

// ---- searches -------------------------------------------------------------------------------

TEST(InfoSearches, AtOrBeforeAndBefore) {
    ScratchDir dir;
    RecordBytes r;
    r.info({});      // block 0: never reported by the searches
    r.video(true, 100);
    r.pad();
    r.junk(2048);    // 2048
    r.info({});      // 4096
    r.video(true, 3000);
    r.pad();         // 8192
    r.audio(0);      // 8192..16383
    r.info({});      // 16384
    r.video(true, 10);
    FileIO f;
    open(f, dir, r);
    // Expected result of each search for one position. Both work in whole blocks: at_or_before
    // includes the block that holds pos, before starts with the block ahead of it. For 6143,
    // inside the block at 4096, they give 4096 and -1; for 6144, the next block, both give 4096.
    struct Case {
        int64_t pos, at_or_before, before;
    };
    // Info chunks start at 0, 4096 and 16384. The cases take the first and last byte of blocks,
    // where a rounding mistake would show, then positions before the start and far past the end;
    // INT64_MAX leaves no room for rounding up without overflow.
    const std::vector<Case> cases = {
        {-1, -1, -1},        {0, -1, -1},         {100, -1, -1},       {2047, -1, -1},
        {2048, -1, -1},      {4095, -1, -1},      {4096, 4096, -1},    {4100, 4096, -1},
        {6143, 4096, -1},    {6144, 4096, 4096},  {16383, 4096, 4096}, {16384, 16384, 4096},
        {16400, 16384, 4096}, {1 << 30, 16384, 16384}, {INT64_MAX, 16384, 16384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search_info_at_or_before(f, c.pos), c.at_or_before) << c.pos;
        EXPECT_EQ(search_info_before(f, c.pos), c.before) << c.pos;
    }
    FileIO none;
    EXPECT_EQ(search_info_at_or_before(none, 5000), -1);
}

// ---- forward reading and its samples --------------------------------------------------------

// The read thread's forward walk (state 3, no audio output), collecting its samples.
std::vector<std::unique_ptr<MediaSample>> read_forward(FileIO& f) {
    std::vector<std::unique_ptr<MediaSample>> out;
    // Earlier walks may have left the file elsewhere, so it is rewound before the walker starts.
    f.seek(0, 0);
    ChunkWalker w(f);
    ReadContext ctx;
    Chunk c;
    for (;;) {
        const ChunkKind k = w.next(&c);
        if (k == ChunkKind::End) break;
        // The context carries the info chunk's values to the pictures after it, so chunks must be
        // applied in file order. Pictures ahead of the first info chunk get the context's initial
        // values.
        if (k == ChunkKind::Info) ctx.apply_info(c.info, c.start);
        if (k == ChunkKind::Video) {
            // Also moves the context on to the next picture's timestamp, as nothing else in this
            // loop does. No sample means the payload could not be read whole, and reading ends
            // there.
            auto s = read_media_sample(w, c, ctx);
            if (!s) break;
            out.push_back(std::move(s));
        }
    }
    return out;
}

TEST(MediaSamples, CarryTheInfoChunkAndFollowTheTimestampRule) {
    ScratchDir dir;
    RecordBytes r;
    r.video(false, 20, 9, 9, 9);  // before any info chunk
    r.pad();
    // The four info chunks differ in frame rate and GPS text. Samples 1 to 3 belong to this one, 4
    // and 5 to b, 6 and 7 to c, and 8 to the last; sample 0 comes before them all.
    InfoFields a = at_time(0, 1, 5000, test_bytes::kRmc);
    a.status = 42;
    a.frame_rate = 30;
    a.date[6] = 7;
    const size_t ia = r.info(a);
    const size_t v0 = r.video(true, 33, 0xFF, 0x80, 0x7F, 5);
    r.video(false, 0);
    r.video(false, 7);
    r.pad();
    r.audio(5000);
    InfoFields b = at_time(0, 2, 6000);  // no GPS text: values carry over
    b.frame_rate = 25;
    const size_t ib = r.info(b);
    r.video(true, 1);
    r.video(false, 1);
    r.pad();
    InfoFields c = at_time(0, 3, 7000, "$GPRMC,1,V,,,,,,");  // no fix: -9, speed kept
    c.frame_rate = 0;
    r.info(c);
    r.video(true, 1);
    r.video(false, 1);
    r.pad();
    r.info(at_time(0, 4, 8000, "$GPGGA,1,2"));  // not RMC, name letter G: unchanged
    r.video(true, 1);

    FileIO f;
    open(f, dir, r);
    const auto s = read_forward(f);
    ASSERT_EQ(s.size(), 9u);

    // Before any info chunk: no info position, timestamp 0, frame rate 0, no step.
    EXPECT_EQ(s[0]->info_position, -1);
    EXPECT_EQ(s[0]->timestamp, 0);
    EXPECT_EQ(s[0]->frame_rate, 0);
    EXPECT_EQ(s[0]->latitude, 0);

    const MediaSample& k = *s[1];
    // v0 is the chunk's start, so the position is again just after the magic, while the payload
    // compared below begins 16 bytes after the start, behind the header.
    EXPECT_EQ(k.chunk_position, int64_t(v0 + 4));
    EXPECT_EQ(k.info_position, int64_t(ia));
    EXPECT_EQ(k.info_position_copy, int64_t(ia));
    EXPECT_EQ(k.key_frame, 1);
    EXPECT_EQ(k.frame_rate, 30);
    EXPECT_EQ(k.status, 42);
    // The g-sensor bytes stay unsigned: 0xFF is 255, not -1.
    EXPECT_EQ(k.gsensor_x, 0xFF);
    EXPECT_EQ(k.gsensor_y, 0x80);
    EXPECT_EQ(k.gsensor_z, 0x7F);
    EXPECT_EQ(k.payload_size, 33u);
    EXPECT_EQ(k.reserved0, -1);
    EXPECT_EQ(k.channel, 0);
    EXPECT_EQ(k.date_time.year, 2014);
    EXPECT_EQ(k.date_time.second, 1);
    EXPECT_EQ(k.date_time.milliseconds, 7);
    // From the sentence's 4807.038 N, degrees and minutes: 48 + 7.038 / 60 = 48.1173.
    EXPECT_NEAR(k.latitude, 48.1173, 2e-5);
    EXPECT_NEAR(k.speed, 22.4, 1e-5);
    // Two promises about the payload buffer: it starts on a 16-byte boundary and has at least 24
    // bytes of room behind the data.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(k.payload.data()) % 16, 0u);
    EXPECT_GE(k.payload.capacity(), 33u + 24u);
    EXPECT_TRUE(std::equal(k.payload.data(), k.payload.data() + 33, r.bytes.begin() + long(v0 + 16)));
    EXPECT_EQ(s[2]->key_frame, 0);

    // 30 fps: T, T+33, T+66; 25 fps: T, T+40.
    EXPECT_EQ(s[1]->timestamp, 5000);
    EXPECT_EQ(s[2]->timestamp, 5033);
    // The step is whole milliseconds, 1000 / 30 = 33, and is added per picture, so the third gets
    // 5066 and not a rounded 5067. The next info chunk sets the timestamp afresh, which keeps the
    // error from growing.
    EXPECT_EQ(s[3]->timestamp, 5066);
    EXPECT_EQ(s[4]->timestamp, 6000);
    EXPECT_EQ(s[5]->timestamp, 6040);
    EXPECT_EQ(s[4]->info_position, int64_t(ib));
    // GPS values carried into the chunk without text.
    EXPECT_NEAR(s[4]->latitude, 48.1173, 2e-5);
    EXPECT_NEAR(s[4]->longitude, 11.51667, 2e-5);
    // Frame rate 0: every frame keeps the info chunk's timestamp.
    EXPECT_EQ(s[6]->timestamp, 7000);
    EXPECT_EQ(s[7]->timestamp, 7000);
    EXPECT_EQ(s[6]->frame_rate, 0);
    // -9 marks a missing position. The sentence without a fix replaces the coordinates carried so
    // far but leaves the speed alone.
    EXPECT_EQ(s[6]->latitude, -9);
    EXPECT_EQ(s[6]->longitude, -9);
    EXPECT_NEAR(s[6]->speed, 22.4, 1e-5);
    // A GGA sentence changes nothing.
    EXPECT_EQ(s[8]->latitude, -9);
    EXPECT_NEAR(s[8]->speed, 22.4, 1e-5);
}

TEST(MediaSamples, ShortPayloadGivesNoSample) {
    ScratchDir dir;
    RecordBytes r;
    r.info({});
    r.video(true, 10);
    const size_t cut = r.video(false, 500);
    FileIO f;
    open(f, dir, r);
    // Keeps the 16-byte header and 499 of the 500 payload bytes. The file is then opened again,
    // and just the first, whole picture may give a sample.
    ASSERT_EQ(truncate(dir.file("r.doz").c_str(), long(cut + 16 + 499)), 0);
    ASSERT_TRUE(f.open(dir.file("r.doz")));
    EXPECT_EQ(read_forward(f).size(), 1u);
}

TEST(MediaSamples, ContextCountsFramesAndKeepsTheCounter) {
    ReadContext ctx;
    InfoChunk info;
    info.frame_rate = 30;
    info.timestamp = 100;
    ctx.apply_info(info, 2048);
    VideoChunkHeader h;
    h.payload_size = 4;
    h.frame_counter = 9;
    // 2176 is 2048 + 128, directly behind the info chunk, and the sample reports 2176 + 4 = 2180.
    auto s = make_media_sample(h, 2176, ctx);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->timestamp, 100);
    EXPECT_EQ(s->chunk_position, 2180);
    EXPECT_EQ(s->info_position, 2048);
    EXPECT_EQ(ctx.current_timestamp, 100);  // building a sample alone does not advance
}

// ---- round trip through the synthesizer ------------------------------------------------------

std::vector<uint32_t> plus(const std::vector<int64_t>& v, int64_t add) {
    // The synthesizer reports chunk starts as 64-bit values and the readers list 32-bit ones, so
    // expectations are converted here; add is 0 for info chunks and 4 for video chunks.
    std::vector<uint32_t> out;
    for (int64_t p : v) out.push_back(uint32_t(p + add));
    return out;
}

TEST(SynthRoundTrip, ReadersAgreeWithTheWriter) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 4;
    o.fps = 10;
    o.junk_before = 3000;
    o.no_fix_seconds = {2};
    SynthReport rep;
    const std::string path = test::make_record(dir, o, &rep);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(rep.info_positions.size(), 4u);

    FileIO f;
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.size(), rep.file_size);
    EXPECT_EQ(list_positions(f, kPositionsInfo), plus(rep.info_positions, 0));
    EXPECT_EQ(list_positions(f, kPositionsVideo), plus(rep.video_positions, 4));
    std::vector<int32_t> x, y, z;
    int32_t has_gps = 0;
    get_g_sensor(f, &x, &y, &z, &has_gps);
    EXPECT_EQ(x.size(), rep.video_positions.size());
    EXPECT_EQ(has_gps, 1);

    const OpenScan s = open_scan(f);
    EXPECT_EQ(s.first_info_position, rep.info_positions.front());
    EXPECT_EQ(s.first_info_position, rep.first_chunk_position);
    EXPECT_EQ(s.last_info_position, rep.info_positions.back());
    // The fourth and last info chunk opens the second that begins 3 s after the start, so the end
    // time is start + 3, not start + 4.
    const CalendarTime end = add_seconds(o.start, 3);
    EXPECT_EQ(s.start_time, pack_date_time(uint8_t(o.start.year - 2000), uint8_t(o.start.month),
                                           uint8_t(o.start.day), uint8_t(o.start.hour),
                                           uint8_t(o.start.minute), uint8_t(o.start.second)));
    EXPECT_EQ(s.end_time, pack_date_time(uint8_t(end.year - 2000), uint8_t(end.month),
                                         uint8_t(end.day), uint8_t(end.hour), uint8_t(end.minute),
                                         uint8_t(end.second)));

    const auto samples = read_forward(f);
    ASSERT_EQ(samples.size(), rep.video_positions.size());
    const std::vector<uint8_t> bytes = test::read_file(path);
    int keys = 0;
    size_t second = 0;
    int64_t frame = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const MediaSample& m = *samples[i];
        // A sample naming the next info chunk begins a new second and restarts the frame count.
        // The size check keeps the lookup inside the list during the last second.
        while (second + 1 < rep.info_positions.size() && m.info_position == rep.info_positions[second + 1]) {
            ++second;
            frame = 0;
        }
        ASSERT_EQ(m.info_position, rep.info_positions[second]) << i;
        EXPECT_EQ(m.chunk_position, rep.video_positions[i] + 4);
        // At 10 pictures per second the step is 1000 / 10 = 100 ms: the fourth picture of a
        // second, frame 3, is its info chunk's timestamp plus 300.
        EXPECT_EQ(m.timestamp, int64_t(rep.info_timestamps[second]) + 100 * frame) << i;
        EXPECT_EQ(m.frame_rate, 10);
        EXPECT_EQ(m.gsensor_x, x[i]);
        // Stops the test before the comparison below could read past the end of bytes. The payload
        // begins at start + 16, which is chunk_position + 12.
        ASSERT_LE(size_t(m.chunk_position + 12 + m.payload_size), bytes.size());
        EXPECT_TRUE(std::equal(m.payload.data(), m.payload.data() + m.payload_size,
                               bytes.begin() + long(m.chunk_position + 12)))
            << "payload of frame " << i;
        // Index 2 is the second listed in no_fix_seconds.
        if (second == 2) {
            EXPECT_EQ(m.latitude, -9) << i;
        } else {
            EXPECT_GT(m.latitude, 30) << i;  // a fix somewhere on the drive
        }
        keys += m.key_frame;
        ++frame;
    }
    EXPECT_EQ(keys, rep.key_frames);
}

TEST(SynthRoundTrip, DamagedBlockLosesOnlyItsSecond) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 5;
    o.fps = 5;
    o.damaged_block = true;
    SynthReport rep;
    const std::string path = test::make_record(dir, o, &rep);
    ASSERT_FALSE(path.empty());
    ASSERT_GE(rep.damaged_second, 1);
    const int64_t lost_from = rep.info_positions[size_t(rep.damaged_second)];
    // Takes the next info chunk as the end of the loss, so the damaged second must not be the last
    // one.
    const int64_t lost_to = rep.info_positions[size_t(rep.damaged_second) + 1];

    FileIO f;
    ASSERT_TRUE(f.open(path));
    std::vector<uint32_t> infos;
    for (int64_t p : rep.info_positions)
        if (p != lost_from) infos.push_back(uint32_t(p));
    EXPECT_EQ(list_positions(f, kPositionsInfo), infos);

    // Every picture outside the damaged second is found, in order; anything else found lies
    // inside that second (a frame header that happens to sit on a block boundary).
    const auto videos = list_positions(f, kPositionsVideo);
    std::vector<uint32_t> outside, found_outside;
    for (int64_t p : rep.video_positions)
        if (p < lost_from || p >= lost_to) outside.push_back(uint32_t(p + 4));
    // Inside the damaged second the number of pictures found is left open, but each must be one
    // the synthesizer wrote; p - 4 turns the listed position back into a chunk start.
    for (uint32_t p : videos) {
        if (p < lost_from || p >= lost_to)
            found_outside.push_back(p);
        else
            EXPECT_NE(std::find(rep.video_positions.begin(), rep.video_positions.end(), p - 4),
                      rep.video_positions.end());
    }
    // Compares whole lists, so a missing, repeated or misplaced picture outside the damage fails.
    EXPECT_EQ(found_outside, outside);

    const OpenScan s = open_scan(f);
    // First and last info chunks are intact, so damage in between must not move either end.
    EXPECT_EQ(s.first_info_position, rep.info_positions.front());
    EXPECT_EQ(s.last_info_position, rep.info_positions.back());
    // The walk is the same whether payloads are read or passed.
    EXPECT_EQ(read_forward(f).size(), videos.size());
}

}  // namespace
}  // namespace kov
