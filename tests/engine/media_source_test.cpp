#include "engine/media_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/media_transform.h"
#include "engine/record_format.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using test::Picture;

// One record for the whole suite: 6 seconds at 10 frames per second with sound.
struct Record {
    test::TempDir dir;
    SynthReport report;
    std::string path;
};
// Created before the suite's first test and deleted after its last. The tests share the file, so
// they must not change it.
Record* g_record = nullptr;

class MediaSource : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Switched on before any source is opened, so the checks for audio output do not depend on
        // the machine's sound hardware.
        use_virtual_sound_device(true);
        g_record = new Record;
        SynthOptions o;
        // Six seconds at 10 frames give 60 pictures, with an info chunk at the start of each
        // second, so 6 of those. Indexes and time steps in the tests rest on these numbers.
        o.seconds = 6;
        o.fps = 10;
        g_record->path = test::make_record(g_record->dir, o, &g_record->report);
    }
    static void TearDownTestSuite() {
        delete g_record;
        g_record = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(g_record->path.empty());
        // The callback is in place before the source is opened, so no picture can come out unseen.
        transform.set_render_callback(&test::PictureLog::callback, &log);
        params.path = g_record->path;
        params.clock = &clock;
        ASSERT_TRUE(source.open_source(&params, &transform));
    }
    void TearDown() override {
        // The source goes first, so that nothing feeds the transform while it stops.
        source.close(0);
        transform.stop(true);
    }
    const SynthReport& report() const { return g_record->report; }
    // The first picture after an info chunk: its key frame, right behind it.
    int64_t first_picture_of(int64_t info) const { return info + 128 + 4; }
    // The transform has stopped taking pictures for a while (a paused run holds still).
    void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    // Members are destroyed in reverse order, so the source goes before the transform, and the log
    // and clock that they point to outlive both.
    Clock clock{0};
    test::PictureLog log;
    c_ruza_media_transform transform;
    c_mirn_eye_media_source source;
    OpenParams params;
};

TEST_F(MediaSource, OpenScansTheRecordAndReadsNothingYet) {
    const auto& r = report();
    EXPECT_EQ(source.get_state(), PlayState::Paused);
    EXPECT_EQ(source.is_open(), 1);
    EXPECT_EQ(source.get_first_info_position(0), r.info_positions.front());
    EXPECT_EQ(source.get_last_info_position(0), r.info_positions.back());
    EXPECT_EQ(source.get_file_size(), r.file_size);
    CalendarTime start, end;
    packed_to_calendar(source.get_start_time(), &start);
    packed_to_calendar(source.get_end_time(), &end);
    EXPECT_EQ(start, (CalendarTime{2026, 12, 0, 18, 8, 30, 0, 0}));
    EXPECT_EQ(end, (CalendarTime{2026, 12, 0, 18, 8, 30, 5, 0}));
    EXPECT_EQ(source.get_reader_status(), 2);
    EXPECT_FALSE(source.read_thread_running());
    EXPECT_TRUE(source.has_audio_output());
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(MediaSource, WholeFileQueriesListEveryChunk) {
    const auto& r = report();
    // Kind 3 lists info chunks at their own offsets; kind 4 lists pictures, and those carry the
    // extra 4.
    const auto infos = source.list_positions(3);
    ASSERT_EQ(infos.size(), r.info_positions.size());
    for (size_t i = 0; i < infos.size(); ++i) EXPECT_EQ(infos[i], r.info_positions[i]);
    const auto videos = source.list_positions(4);
    ASSERT_EQ(videos.size(), r.video_positions.size());
    for (size_t i = 0; i < videos.size(); ++i) EXPECT_EQ(videos[i], r.video_positions[i] + 4);
    std::vector<int32_t> x, y, z;
    int32_t gps = 0;
    source.get_g_sensor(&x, &y, &z, &gps);
    EXPECT_EQ(x.size(), videos.size());
    EXPECT_EQ(z.size(), videos.size());
    EXPECT_EQ(gps, 1);

    // The series are appended to what the caller holds, as a walk would.
    source.get_g_sensor(&x, nullptr, nullptr, nullptr);
    // The second call adds 60 values to the 60 already there, so a caller who wants one file's
    // series must pass empty vectors. Null is accepted for series that are not wanted.
    EXPECT_EQ(x.size(), 2 * videos.size());
}

TEST_F(MediaSource, WholeFileQueriesFollowTheFileThatIsOpenNow) {
    // Asked once before the switch on purpose: a list remembered from the first file would
    // otherwise go unnoticed in the queries after reopening.
    ASSERT_EQ(source.list_positions(4).size(), report().video_positions.size());
    // Another record through the same source: its own lists, not the first file's.
    SynthOptions o;
    o.seconds = 2;
    o.fps = 5;
    o.gps = false;
    test::TempDir dir;
    // Copied so that the second open keeps the same clock and only the path changes.
    OpenParams other = params;
    other.path = test::make_record(dir, o);
    source.close(0);
    ASSERT_TRUE(source.open_source(&other, &transform));
    EXPECT_EQ(source.list_positions(4).size(), 10u);
    EXPECT_EQ(source.list_positions(3).size(), 2u);
    std::vector<int32_t> x;
    int32_t gps = 0;
    source.get_g_sensor(&x, nullptr, nullptr, &gps);
    EXPECT_EQ(x.size(), 10u);
    EXPECT_EQ(gps, 0);
}

TEST_F(MediaSource, FirstAndLastShowOnePictureAndPause) {
    const auto& r = report();
    ASSERT_TRUE(source.play(PlayState::First));
    ASSERT_TRUE(log.wait_count(1));
    settle();
    EXPECT_EQ(source.get_state(), PlayState::First);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.get()[0].chunk_position, first_picture_of(r.info_positions.front()));
    EXPECT_EQ(log.get()[0].width, 640);
    EXPECT_EQ(source.get_current_frame_position(false), first_picture_of(r.info_positions.front()));

    log.clear();
    ASSERT_TRUE(source.play(PlayState::Last));
    ASSERT_TRUE(log.wait_count(1));
    settle();
    EXPECT_EQ(source.get_state(), PlayState::Last);
    ASSERT_EQ(log.size(), 1u);
    // Last is the record's last picture, not the first of its last second.
    EXPECT_EQ(log.get()[0].chunk_position, r.video_positions.back() + 4);
    EXPECT_EQ(log.get()[0].info_position, r.info_positions.back());
    EXPECT_EQ(log.get()[0].timestamp, r.info_timestamps.back() + 900);  // its tenth picture
}

TEST_F(MediaSource, UnpacedForwardPlayPresentsEveryPictureInOrder) {
    const auto& r = report();
    ASSERT_TRUE(source.play(PlayState::Forward));
    source.set_state(PlayState::Idle);  // forward reading without pacing
    ASSERT_TRUE(log.wait_count(r.video_positions.size()));
    const auto pics = log.get();
    ASSERT_EQ(pics.size(), r.video_positions.size());
    size_t info = 0;
    int64_t expected_ts = 0;
    for (size_t i = 0; i < pics.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pics[i].chunk_position, r.video_positions[i] + 4);
        while (info + 1 < r.info_positions.size() &&
               r.info_positions[info + 1] < r.video_positions[i]) {
            ++info;
        }
        if (r.info_positions[info] + 128 == r.video_positions[i])
            expected_ts = r.info_timestamps[info];
        EXPECT_EQ(pics[i].info_position, r.info_positions[info]);
        EXPECT_EQ(pics[i].timestamp, expected_ts);
        expected_ts += 100;  // 1000 / 10 frames per second
    }
}

TEST_F(MediaSource, BackwardPlayShowsEveryPictureInReverseDownToTheFirst) {
    const auto& r = report();
    ASSERT_TRUE(source.play(PlayState::Last));  // the last picture
    ASSERT_TRUE(log.wait_count(1));
    log.clear();
    source.set_speed(4);
    ASSERT_TRUE(source.play(PlayState::Backward));
    EXPECT_EQ(source.get_state(), PlayState::Backward);
    // Every picture before the last, newest first, down to the record's first; pictures left
    // out when decoding falls behind are counted, never shown out of order.
    const size_t n = r.video_positions.size() - 1;
    ASSERT_TRUE(log.wait_until([&](const std::vector<Picture>& p) {
        return !p.empty() && p.back().chunk_position == r.video_positions.front() + 4;
    }));
    settle();
    source.pause();
    const auto pics = log.get();
    const int64_t dropped = transform.dropped_pictures();
    ASSERT_EQ(int64_t(pics.size()) + dropped, int64_t(n));
    size_t at = n;  // the index in video_positions of the picture expected next, plus one
    for (size_t i = 0; i < pics.size(); ++i) {
        SCOPED_TRACE(i);
        while (at > 0 && r.video_positions[at - 1] + 4 != pics[i].chunk_position) --at;
        ASSERT_GT(at, 0u) << "not in reverse order";
        --at;
    }
    if (dropped == 0) {
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(pics[i].chunk_position, r.video_positions[n - 1 - i] + 4) << i;
    }
}

TEST_F(MediaSource, StepsAfterPause) {
    const auto& r = report();
    ASSERT_TRUE(source.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(12));
    source.pause();
    EXPECT_EQ(source.get_state(), PlayState::Paused);
    const int64_t shown = source.get_current_frame_position(false);
    const auto it = std::find(r.video_positions.begin(), r.video_positions.end(), shown - 4);
    ASSERT_NE(it, r.video_positions.end());
    ASSERT_NE(it + 1, r.video_positions.end());
    log.clear();

    // The first step after pause shows the picture after the one shown, and so on.
    ASSERT_TRUE(source.step_forward());
    ASSERT_TRUE(log.wait_count(1));
    settle();
    EXPECT_EQ(source.get_state(), PlayState::StepForward);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.get()[0].chunk_position, *(it + 1) + 4);
    ASSERT_TRUE(source.step_forward());
    ASSERT_TRUE(log.wait_count(2));
    settle();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.get()[1].chunk_position, *(it + 2) + 4);

    // Steps back show the pictures before, one at a time, into the second before.
    const int64_t at = (it + 2) - r.video_positions.begin();
    for (int64_t k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(source.step_backward());
        ASSERT_TRUE(log.wait_count(2 + size_t(k)));
        EXPECT_EQ(log.get().back().chunk_position, r.video_positions[size_t(at - k)] + 4);
    }
    settle();
    EXPECT_EQ(source.get_state(), PlayState::StepBackward);
    EXPECT_EQ(log.size(), 14u);
    // At the first picture a step back stays there.
    ASSERT_TRUE(source.play(PlayState::First));
    ASSERT_TRUE(log.wait_count(15));
    ASSERT_TRUE(source.step_backward());
    ASSERT_TRUE(log.wait_count(16));
    EXPECT_EQ(log.get()[15].chunk_position, first_picture_of(r.info_positions.front()));
}

TEST_F(MediaSource, SeekReadsFromTheInfoChunkAtOrBefore) {
    const auto& r = report();
    ASSERT_TRUE(source.play(PlayState::First));  // step mode: every seek shows one picture
    ASSERT_TRUE(log.wait_count(1));
    struct Case { int64_t position; int64_t expected_info; };
    const Case cases[] = {
        {100, 0},   // inside the first block: from offset 0
        {-1, 0},    // the block of -1 is the block at 0
        {r.info_positions[4], r.info_positions[4]},
        {r.info_positions[4] - 1, r.info_positions[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        log.clear();
        source.seek(c.position, 0);
        ASSERT_TRUE(log.wait_count(1));
        settle();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.get()[0].chunk_position, first_picture_of(c.expected_info));
        EXPECT_EQ(source.get_state(), PlayState::First);
    }
    // A picture's own position is that exact picture, also in the middle of a second.
    log.clear();
    source.seek(r.video_positions[25] + 4, 0);
    ASSERT_TRUE(log.wait_count(1));
    settle();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.get()[0].chunk_position, r.video_positions[25] + 4);
    EXPECT_EQ(source.get_state(), PlayState::First);
}

TEST_F(MediaSource, CloseStopsReadingAndForgetsTheFile) {
    ASSERT_TRUE(source.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(1));
    source.close(0);
    EXPECT_FALSE(source.read_thread_running());
    EXPECT_EQ(source.is_open(), 0);
    EXPECT_EQ(source.get_start_time(), 0);
    EXPECT_EQ(source.get_file_size(), 0);
    EXPECT_FALSE(source.has_audio_output());
    EXPECT_EQ(source.get_reader_status(), 3);
}

TEST(MediaSourceFiles, MissingFileAndFileWithoutInfoChunkGiveAnEmptyRecording) {
    test::TempDir dir;
    test::write_file(dir.file("junk.doz"), std::vector<uint8_t>(20000, 0x5A));
    for (const std::string& path : {dir.file("missing.doz"), dir.file("junk.doz")}) {
        SCOPED_TRACE(path);
        Clock clock{0};
        c_ruza_media_transform transform;
        c_mirn_eye_media_source source;
        OpenParams params;
        params.path = path;
        params.clock = &clock;
        ASSERT_TRUE(source.open_source(&params, &transform));
        EXPECT_EQ(source.get_start_time(), 0);
        EXPECT_EQ(source.get_end_time(), 0);
        EXPECT_EQ(source.get_first_info_position(0), -1);
        EXPECT_EQ(source.get_last_info_position(0), -1);
        EXPECT_TRUE(source.play(PlayState::Forward));  // reads nothing, ends quietly
        EXPECT_TRUE(source.list_positions(4).empty());
        source.close(0);
        transform.stop(true);
    }
}

}  // namespace
}  // namespace kov
