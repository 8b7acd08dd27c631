#include "engine/media_transform.h"

#include "engine/file_io.h"
#include "engine/record_format.h"
#include "engine/record_scan.h"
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

// A decoder that turns every call of 8 or more bytes into a 16 x 16 picture, consuming the
// whole sample, and counts its calls.
class FakeCodec : public I_A_Codec {
public:
    explicit FakeCodec(std::atomic<int>* calls) : calls_(calls) {}
    bool open_codec(bool) override { return opened_ = true; }
    bool decode_frame(DecodeCall* c) override {
        if (!opened_ || !c || c->size < 8) return false;
        ++*calls_;
        for (int i = 0; i < 3; ++i) {
            c->planes[i] = plane_;
            c->strides[i] = i ? 8 : 16;
        }
        c->width = c->height = 16;
        c->got_picture = 1;
        c->consumed = c->size;
        return true;
    }
    bool close_codec() override { opened_ = false; return true; }

private:
    std::atomic<int>* calls_;
    bool opened_ = false;
    uint8_t plane_[16 * 16] = {};
};

// Records the presented pictures; wait_for() blocks (bounded) until n have arrived.
struct Presented {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int64_t> timestamps;
    std::function<void(const FrameInfo&)> hook;

    static void callback(const FrameInfo& f, void* ctx) {
        auto* self = static_cast<Presented*>(ctx);
        if (self->hook) self->hook(f);
        std::lock_guard<std::mutex> g(self->m);
        self->timestamps.push_back(f.timestamp);
        self->cv.notify_all();
    }
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, 5s, [&] { return timestamps.size() >= n; });
    }
    std::vector<int64_t> get() {
        std::lock_guard<std::mutex> g(m);
        return timestamps;
    }
};

std::unique_ptr<MediaSample> sample(int64_t ts, bool key, uint32_t size = 64, int fr = 30) {
    auto s = std::make_unique<MediaSample>();
    s->payload.allocate(size);
    std::memset(s->payload.data(), 0x11, size);
    s->payload_size = size;
    s->timestamp = ts;
    s->key_frame = key ? 1 : 0;
    s->frame_rate = fr;
    s->chunk_position = 1000 + ts;
    s->info_position = 0;
    s->info_position_copy = 0;
    return s;
}

struct Fixture : ::testing::Test {
    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<int32_t> state{0};
    std::atomic<uint8_t> enable_audio{0};
    std::atomic<int> calls{0};
    Presented presented;
    c_ruza_media_transform t;

    Fixture() {
        t.set_render_callback(&Presented::callback, &presented);
        t.set_codec_factory([this] { return std::make_unique<FakeCodec>(&calls); });
    }
    void start(int32_t s) {
        state = s;
        t.start(&clock, &clock_started, &state, &enable_audio);
    }
};

using MediaTransform = Fixture;

TEST_F(MediaTransform, FirstSampleWarmsUpTheDecoderAndIsPresentedOnce) {
    start(0);
    t.push(sample(500, true));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(presented.get(), std::vector<int64_t>{500});
    EXPECT_EQ(calls.load(), 3);  // two warm-up decodes, then the picture that is shown
    EXPECT_EQ(t.get_shown_timestamp(), 500);
    EXPECT_EQ(t.get_shown_chunk_position(), 1500);
    // Forward play anchors the clock at the first picture.
    EXPECT_EQ(clock.load(), 500);
    EXPECT_EQ(clock_started.load(), 1);
    t.push(sample(533, false));
    ASSERT_TRUE(presented.wait_for(2));
    EXPECT_EQ(calls.load(), 4);
}

TEST_F(MediaTransform, PushBeforeAnyPictureReportsTheRestartPosition) {
    t.set_step(true, 1'000'000);  // nothing reaches this target: no picture is shown
    start(7);
    EXPECT_EQ(t.get_shown_chunk_position(), -1);
    t.push(sample(200, true));
    EXPECT_EQ(t.get_shown_chunk_position(), 1200);
    EXPECT_EQ(t.get_shown_timestamp(), 200);
}

TEST_F(MediaTransform, StepModeShowsTheFirstPictureAtTheTargetThenPauses) {
    t.set_step(true, 66);
    start(7);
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
    EXPECT_EQ(presented.get(), (std::vector<int64_t>{66, 99}));
}

TEST_F(MediaTransform, SetRunPausesAfterTheCurrentPictureAndResumesWithTheNext) {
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
    t.push(sample(11'000, false));  // 1 s ahead: waits for the clock to come within 240 ms
    ASSERT_TRUE(presented.wait_for(2));
    for (int i = 0; i < 500 && !t.is_waiting(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(t.is_waiting());
    EXPECT_EQ(t.get_waited_timestamp(), 11'000);
    auto done = std::async(std::launch::async, [this] { t.stop(true); });
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(t.is_waiting());
    EXPECT_EQ(t.get_waited_timestamp(), -1);
}

TEST_F(MediaTransform, ClockWaitReanchorsAClockFarBehind) {
    enable_audio = 1;
    clock_started = 1;
    clock = 10'000;
    start(3);
    t.push(sample(10'000, true));
    t.push(sample(20'000, false));  // more than 1.74 s ahead: clock jumps to 20000 - 240
    ASSERT_TRUE(presented.wait_for(2));
    t.push(sample(20'033, false));
    ASSERT_TRUE(presented.wait_for(3));
    t.stop(true);
    EXPECT_GE(clock.load(), 20'000 - 240);
}

TEST_F(MediaTransform, StopWakesAPausedAndAnIdleThread) {
    start(0);
    t.push(sample(0, true));
    ASSERT_TRUE(presented.wait_for(1));
    t.set_run(false);
    auto done = std::async(std::launch::async, [this] { t.stop(true); });
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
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
    c_ruza_media_transform t;
    t.set_render_callback(&Presented::callback, &presented);
    t.start(&clock, &clock_started, &state, nullptr);
    t.push(std::move(key));
    ASSERT_TRUE(presented.wait_for(1));
    std::this_thread::sleep_for(100ms);
    t.stop(true);
    EXPECT_EQ(presented.get().size(), 1u);
    EXPECT_EQ(sizes, (std::vector<int32_t>{640, 480}));
}

TEST(ForwardPacing, SlowSpeedsFollowTheTableFastOnesTheDeadline) {
    using K = PacingPlan::Kind;
    struct Case { int32_t speed, fr; int64_t budget; bool audio; K kind; int64_t b; int step; double frame_ms; };
    const Case cases[] = {
        {-2, 30, 33, false, K::Sleep, 66, 10, 0},
        {-2, 5, 190, false, K::Sleep, 380, 9, 0},
        {-4, 15, 66, false, K::Sleep, 264, 9, 0},
        {-4, 25, 40, false, K::None, 0, 0, 0},      // a rate the table does not list
        {1, 30, 33, true, K::ClockWait, 0, 0, 0},   // sound sets the clock
        {1, 30, 28, false, K::Deadline, 0, 0, 1000.0 / 30},
        {2, 30, 28, false, K::Deadline, 0, 0, 1000.0 / 60},
        {2, 25, 28, true, K::Deadline, 0, 0, 1000.0 / 50},
        {4, 15, 60, false, K::Deadline, 0, 0, 1000.0 / 60},
        {4, 30, 30, false, K::Deadline, 0, 0, 1000.0 / 120},
        {1, 0, 33, false, K::None, 0, 0, 0},        // no frame rate: no pacing
        {0, 30, 33, false, K::None, 0, 0, 0},       // the steps' speed
    };
    for (const Case& c : cases) {
        const PacingPlan p = forward_pacing(c.speed, c.fr, c.budget, c.audio);
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << " fps " << c.fr);
        EXPECT_EQ(p.kind, c.kind);
        if (c.kind == K::Sleep) {
            EXPECT_EQ(p.budget, c.b);
            EXPECT_EQ(p.step, c.step);
        }
        if (c.kind == K::Deadline) {
            EXPECT_DOUBLE_EQ(p.frame_ms, c.frame_ms);
        }
    }
}

}  // namespace
}  // namespace kov
