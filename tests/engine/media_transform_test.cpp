#include "engine/media_transform.h"

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
#include "tests/engine/transform_fixture.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kov {
namespace {

using namespace std::chrono_literals;

using MediaTransform = Fixture;

// Until the decode thread holds a picture back for the clock (bounded against a hang).
void wait_for_clock_wait(c_ruza_media_transform& t) {
    const auto end = std::chrono::steady_clock::now() + test::kHangLimit;
    while (!t.is_waiting() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
}

TEST_F(MediaTransform, FirstSampleWarmsUpTheDecoderAndIsPresentedOnce) {
    start(0);
    t.push(sample(500, true));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{500});
    EXPECT_EQ(calls.load(), 3);  // two warm-up decodes, then the picture that is shown
    EXPECT_EQ(t.get_shown_timestamp(), 500);
    // The chunk position belongs to the fixture's sample and runs 1000 above its timestamp: 500
    // gives 1500 here, 200 gives 1200 in the next test.
    EXPECT_EQ(t.get_shown_chunk_position(), 1500);
    // Forward play anchors the clock at the first picture.
    EXPECT_EQ(clock.load(), 500);
    EXPECT_EQ(clock_started.load(), 1);
    t.push(sample(533, false));
    ASSERT_TRUE(presented.wait_for(2));
    // The warm-up is not repeated within a run: the second sample adds one decode, 3 + 1 = 4.
    EXPECT_EQ(calls.load(), 4);
}

TEST_F(MediaTransform, PushBeforeAnyPictureReportsTheRestartPosition) {
    t.set_step(true, 1'000'000);  // nothing reaches this target: no picture is shown
    start(7);
    EXPECT_EQ(t.get_shown_chunk_position(), -1);
    t.push(sample(200, true));
    // Read right after push with no wait, so push itself must have set the position by the time it
    // returns.
    EXPECT_EQ(t.get_shown_chunk_position(), 1200);
    EXPECT_EQ(t.get_shown_timestamp(), 200);
}

TEST_F(MediaTransform, StepModeShowsTheFirstPictureAtTheTargetThenPauses) {
    t.set_step(true, 66);
    start(7);
    // Only 0 is a key frame. 0 and 33 lie below the target, so they are consumed without being
    // shown.
    for (int64_t ts : {0, 33, 66, 99, 132}) t.push(sample(ts, ts == 0));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{66});
    EXPECT_EQ(t.get_queue_length(), 2);  // 99 and 132 still queued
    // Next step without target: the following picture, then paused again.
    t.set_run(false);
    t.set_step(true, -1);
    t.set_run(true);
    ASSERT_TRUE(presented.wait_for(2));
    std::this_thread::sleep_for(100ms);
    // 132 staying out shows that a step without a target ends after one picture.
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{66, 99}));
}

TEST_F(MediaTransform, SetRunPausesAfterTheCurrentPictureAndResumesWithTheNext) {
    // Pausing from inside the presentation of 33 fixes the place of the pause; a call from the
    // test thread could land a picture later. It also requires that set_run can be called from the
    // render callback.
    presented.hook = [this](const FrameInfo& f) {
        if (f.timestamp == 33) t.set_run(false);
    };
    start(0);
    for (int64_t ts : {0, 33, 66, 99}) t.push(sample(ts, ts == 0));
    ASSERT_TRUE(presented.wait_for(2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{0, 33}));
    t.set_run(true);
    ASSERT_TRUE(presented.wait_for(4));
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{0, 33, 66, 99}));
}

TEST_F(MediaTransform, OversizedSampleIsDroppedUndecoded) {
    start(0);
    // The limit is inclusive: one byte more is dropped, exactly the buffer's size is decoded. The
    // second sample is a key frame too, so it does not depend on the dropped one.
    t.push(sample(0, true, c_ruza_media_transform::kInputBufferSize + 1));
    t.push(sample(33, true, c_ruza_media_transform::kInputBufferSize));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{33});
}

TEST_F(MediaTransform, StopWhileWaitingForTheClockReturnsPromptly) {
    enable_audio = 1;
    clock_started = 1;
    clock = 10'000;
    t.set_speed(1);
    start(3);
    t.push(sample(10'000, true));  // at the clock: shown, and the clock is not re-anchored
    t.push(sample(11'000, false));  // 1 s ahead: held back until the clock gets there
    ASSERT_TRUE(presented.wait_for(1));
    wait_for_clock_wait(t);
    ASSERT_TRUE(t.is_waiting());
    EXPECT_EQ(t.get_waited_timestamp(), 11'000);
    auto done = std::async(std::launch::async, [this] { t.stop(true); });
    EXPECT_EQ(done.wait_for(test::kHangLimit), std::future_status::ready);
    EXPECT_FALSE(t.is_waiting());
    EXPECT_EQ(t.get_waited_timestamp(), -1);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{10'000});
}

TEST_F(MediaTransform, ClockWaitShowsAPictureWhenTheClockReachesItAndReanchorsOneFarAhead) {
    enable_audio = 1;
    clock_started = 1;
    clock = 10'000;
    start(3);
    t.push(sample(10'000, true));
    t.push(sample(20'000, false));  // more than 1.74 s ahead: the clock jumps to it
    ASSERT_TRUE(presented.wait_for(2));
    EXPECT_EQ(clock.load(), 20'000);
    t.push(sample(20'033, false));
    wait_for_clock_wait(t);
    ASSERT_TRUE(t.is_waiting());
    EXPECT_EQ(presented.get().size(), 2u);
    clock = 20'033;
    ASSERT_TRUE(presented.wait_for(3));
    t.stop(true);
}

TEST_F(MediaTransform, StopWakesAPausedAndAnIdleThread) {
    start(0);
    t.push(sample(0, true));
    ASSERT_TRUE(presented.wait_for(1));
    t.set_run(false);
    auto done = std::async(std::launch::async, [this] { t.stop(true); });
    EXPECT_EQ(done.wait_for(test::kHangLimit), std::future_status::ready);
    EXPECT_TRUE(t.is_stopped());
    // Restart after stop works and starts a new warm-up.
    t.set_run(true);
    calls = 0;
    start(0);
    t.push(sample(1000, true));
    ASSERT_TRUE(presented.wait_for(2));
    EXPECT_EQ(calls.load(), 3);
}

TEST_F(MediaTransform, BackwardDisplayRunsOneGroupBehind) {
    start(4);
    // Each sample is a key frame and so a group of its own; three groups pushed make two shown.
    for (int64_t ts : {5000, 4000, 3000}) t.push(sample(ts, true));
    ASSERT_TRUE(presented.wait_for(2));
    std::this_thread::sleep_for(100ms);
    // The newest group (3000) waits until the next group starts.
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{5000, 4000}));
    t.push(sample(2000, true));
    ASSERT_TRUE(presented.wait_for(3));
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{5000, 4000, 3000}));
    t.stop(true);
}

TEST_F(MediaTransform, FlushDropsQueuedSamples) {
    // Step mode without a target pauses after the first picture, which leaves 33 and 66 in the
    // queue for flush to drop.
    t.set_step(true, -1);
    start(6);
    for (int64_t ts : {0, 33, 66}) t.push(sample(ts, ts == 0));
    ASSERT_TRUE(presented.wait_for(1));
    t.flush();
    EXPECT_EQ(t.get_queue_length(), 0);
    t.stop(true);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{0});
}

// The real decoder: the first key frame of a record, pushed alone, is decoded three times and
// presented once, at the record's picture size.
TEST(MediaTransformDecoder, ASingleKeyFrameIsPresentedOnce) {
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 1;
    const std::string path = test::make_record(dir, o);
    ASSERT_FALSE(path.empty());
    FileIO file;
    ASSERT_TRUE(file.open(path));
    ChunkWalker walker(file);
    ReadContext ctx;
    std::unique_ptr<MediaSample> key;
    // Info chunks are applied to the context before the video chunk that follows is read with it.
    // The loop ends at the first sample obtained or at the end of the record.
    for (Chunk c; !key && walker.next(&c) != ChunkKind::End;) {
        if (c.kind == ChunkKind::Info) ctx.apply_info(c.info, c.start);
        if (c.kind == ChunkKind::Video) key = read_media_sample(walker, c, ctx);
    }
    ASSERT_TRUE(key && key->key_frame);

    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<int32_t> state{0};
    Presented presented;
    std::vector<int32_t> sizes;
    presented.hook = [&](const FrameInfo& f) {
        sizes.push_back(f.width);
        sizes.push_back(f.height);
        EXPECT_TRUE(f.planes && f.planes[0] && f.planes[1] && f.planes[2]);
        EXPECT_GE(f.luma_stride, 640);
    };
    // Declared after the clock, the flags and the callback target it holds pointers to, so it is
    // destroyed before them.
    c_ruza_media_transform t;
    t.set_render_callback(&Presented::callback, &presented);
    t.start(&clock, &clock_started, &state, nullptr);
    t.push(std::move(key));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(100ms);
    // The hook fills sizes without a lock, so the vector is read only after the stop.
    t.stop(true);
    EXPECT_EQ(presented.get().size(), 1u);
    EXPECT_EQ(sizes, (std::vector<int32_t>{640, 480}));
}

// A frame lasts 1000 / fps ms, divided by a positive speed or multiplied by the size of a negative
// one: at 15 fps, speed 4 gives about 16.7 ms and speed -4 about 266.7 ms. Sound changes the kind
// only at speed 1.
TEST(ForwardPacing, EverySpeedOnTheTimerClockWaitsForItsDeadline) {
    using K = PacingPlan::Kind;
    struct Case { int32_t speed, fr; bool audio; K kind; double frame_ms; };
    const Case cases[] = {
        {-2, 30, false, K::Deadline, 2000.0 / 30},
        {-2, 5, false, K::Deadline, 400.0},
        {-4, 15, false, K::Deadline, 4000.0 / 15},
        {-4, 25, true, K::Deadline, 160.0},         // no sound below normal speed
        {1, 30, true, K::ClockWait, 0},             // sound sets the clock
        {1, 30, false, K::Deadline, 1000.0 / 30},
        {2, 30, false, K::Deadline, 1000.0 / 60},
        {2, 25, true, K::Deadline, 1000.0 / 50},
        {4, 15, false, K::Deadline, 1000.0 / 60},
        {4, 30, false, K::Deadline, 1000.0 / 120},
        {1, 0, false, K::None, 0},                  // no frame rate: no pacing
        {0, 30, false, K::None, 0},                 // the steps' speed
    };
    for (const Case& c : cases) {
        const PacingPlan p = forward_pacing(c.speed, c.fr, c.audio);
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " fps " << c.fr);
        EXPECT_EQ(p.kind, c.kind);
        // The 0 in the rows without a deadline is a filler and is not compared.
        if (c.kind == K::Deadline) {
            EXPECT_DOUBLE_EQ(p.frame_ms, c.frame_ms);
        }
    }
}

}  // namespace
}  // namespace kov
