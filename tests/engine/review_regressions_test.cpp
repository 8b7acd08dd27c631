// Regressions found by reviewing the engine: each test shows one fault that was mended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <thread>

#include "engine/client_site.h"
#include "engine/media_transform.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

// Every call of 8 or more bytes gives a 16 x 16 picture and consumes the whole sample.
class InstantCodec : public I_A_Codec {
public:
    bool open_codec(bool) override { return opened_ = true; }
    bool decode_frame(DecodeCall* c) override {
        if (!opened_ || !c || c->size < 8) return false;
        for (int i = 0; i < 3; ++i) {
            c->planes[i] = plane_;
            c->strides[i] = i ? 8 : 16;
        }
        c->width = c->height = 16;
        c->got_picture = 1;
        c->consumed = c->size;
        return true;
    }
    bool close_codec() override {
        opened_ = false;
        return true;
    }

private:
    bool opened_ = false;
    uint8_t plane_[16 * 16] = {};
};

std::unique_ptr<MediaSample> small_sample(int64_t ts) {
    auto s = std::make_unique<MediaSample>();
    s->payload.allocate(64);
    std::memset(s->payload.data(), 0x11, 64);
    s->payload_size = 64;
    s->timestamp = ts;
    s->key_frame = 1;
    s->frame_rate = 30;
    s->chunk_position = 1000 + ts;
    s->info_position = 0;
    s->info_position_copy = 0;
    return s;
}

// stop() must return however the decode thread is placed when it comes: here just as the thread
// runs out of samples and goes to sleep on the empty queue, or just as a step picture pauses it.
// Before the mend, a stop that set the wake-up events between the thread's check of the stop flag
// and its reset of the event left the thread asleep for good and stop() waiting for it.
TEST(ReviewTransform, StopAlwaysReturnsWhileTheThreadGoesIdle) {
    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<int32_t> state{0};
    std::atomic<int> pictures{0};
    c_ruza_media_transform t;
    t.set_codec_factory([] { return std::make_unique<InstantCodec>(); });
    t.set_render_callback([](const FrameInfo&, void* ctx) { ++*static_cast<std::atomic<int>*>(ctx); },
                          &pictures);
    // Another thread takes the input lock over and over (as the read thread does with its
    // queue-length checks), which widens the gap between the check and the reset.
    std::atomic<bool> done_hammering{false};
    std::thread hammer([&] {
        while (!done_hammering.load()) (void)t.get_queue_length();
    });
    std::mt19937 rng(7);
    int hung = 0;
    const int kRounds = 3000;
    for (int i = 0; i < kRounds && hung == 0; ++i) {
        const bool step = i % 2 == 1;
        state = step ? 7 : 0;
        t.set_step(step, -1);
        t.set_run(true);
        t.start(&clock, &clock_started, &state, nullptr);
        const int before = pictures.load();
        t.push(small_sample(1000 + i));
        // Forward: right after the picture (the thread is on its way to sleep on the empty
        // queue), a varying little later. Step: around the time the picture is presented.
        if (!step)
            while (pictures.load() == before) std::this_thread::yield();
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::nanoseconds(rng() % (step ? 100000 : 3000));
        while (std::chrono::steady_clock::now() < until) {
        }
        auto done = std::async(std::launch::async, [&t] { t.stop(true); });
        if (done.wait_for(5s) != std::future_status::ready) {
            ++hung;
            // Wake the stuck thread so that the test can end: a sample sets the data event,
            // set_run the run event.
            t.push(small_sample(0));
            t.set_run(true);
            done.wait();
        }
    }
    done_hammering = true;
    hammer.join();
    EXPECT_EQ(hung, 0) << "stop() hung";
}

// The presenting time is taken across the millisecond clock's wrap-around: a picture presented
// just as the clock wrapped gave a budget of about 49 days before (the pacing then slept until
// paused).
TEST(ReviewPacing, FrameBudgetAcrossTheClockWrap) {
    EXPECT_EQ(frame_budget(30, 1000, 1005), 28);
    EXPECT_EQ(frame_budget(30, 0xFFFFFFF0u, 5), 33 - 21);
    EXPECT_EQ(frame_budget(10, 0xFFFFFFFFu, 0), 99);
    EXPECT_EQ(frame_budget(5, 100, 400), 200 - 300);  // slow presenting: no wait
    EXPECT_EQ(frame_budget(0, 0, 5), 0);
}

// A player on one small record (5 seconds at 10 frames per second, with sound).
struct ReviewPlayer : ::testing::Test {
    void SetUp() override {
        use_virtual_sound_device(true);
        SynthOptions o;
        o.seconds = 5;
        o.fps = 10;
        path = test::make_record(dir, o, &report);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(open());
    }
    bool open() {
        OpenParams p;
        p.path = path;
        return player.open(&p, &test::PictureLog::callback, &log, false);
    }
    c_ruza_media_transform* transform() {
        return static_cast<c_ruza_media_transform*>(player.transform());
    }
    // The first picture after an info chunk: its key frame, right behind it.
    static int64_t first_picture_of(int64_t info) { return info + 128 + 4; }
    void settle() { std::this_thread::sleep_for(150ms); }
    // Shows the first picture, then pauses the player by `how`: 1 pause, 7 or 8 a step.
    void show_first_then_pause_by(int32_t how) {
        ASSERT_TRUE(player.play(6));
        ASSERT_TRUE(log.wait_count(log.size() + 1));
        if (how == 1) {
            player.pause();
        } else {
            ASSERT_TRUE(player.play(how));
            ASSERT_TRUE(log.wait_count(log.size() + 1));
        }
        settle();
    }

    test::TempDir dir;
    SynthReport report;
    std::string path;
    test::PictureLog log;
    CClientSite player;
};

// With the video channel switched off nothing decodes the samples, so the read thread must not
// heap them up: backward play at the first info chunk reads its key frame again and again.
TEST_F(ReviewPlayer, SwitchedOffVideoDoesNotHeapUpSamples) {
    player.set_channel_mask(0);
    ASSERT_TRUE(player.play(4));
    std::this_thread::sleep_for(400ms);
    EXPECT_LE(transform()->get_queue_length(), c_mirn_eye_media_source::kMaxQueuedSamples + 1);
    EXPECT_EQ(log.size(), 0u);
    ASSERT_TRUE(player.play(3));
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(transform()->get_queue_length(), c_mirn_eye_media_source::kMaxQueuedSamples + 1);
    EXPECT_EQ(log.size(), 0u);
    // Back on: pictures come again.
    player.set_channel_mask(1);
    ASSERT_TRUE(player.play(6));
    ASSERT_TRUE(log.wait_count(1));
}

// Steps right after opening (state 1, and state 0 as the main view leaves it after a preview):
// forward shows the first picture, back stays at the first info chunk.
TEST_F(ReviewPlayer, StepsRightAfterOpen) {
    const int64_t first = first_picture_of(report.info_positions.front());
    for (int32_t start_state : {1, 0}) {
        for (int32_t mode : {7, 8}) {
            SCOPED_TRACE(::testing::Message() << "state " << start_state << " mode " << mode);
            ASSERT_TRUE(open());
            player.set_state(start_state);
            log.clear();
            ASSERT_TRUE(player.play(mode));
            ASSERT_TRUE(log.wait_count(1));
            settle();
            EXPECT_EQ(log.size(), 1u);
            EXPECT_EQ(player.get_state(), mode);
            EXPECT_EQ(log.get()[0].chunk_position, first);
            EXPECT_EQ(player.get_current_frame_position(), first);
        }
    }
}

// Backward play at slow, normal and fast speed, with a seek in the middle: pictures keep coming,
// key frames of earlier and earlier info chunks, and after the seek they come from before the
// seek position. (Backward pictures are shown for five frame times each, so -4 is left out.)
TEST_F(ReviewPlayer, BackwardPlayAtEachSpeedAndSeekDuringIt) {
    const auto& infos = report.info_positions;
    for (int32_t speed : {-2, 1, 4}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        ASSERT_TRUE(player.play(5));  // the last second
        ASSERT_TRUE(log.wait_count(1));
        player.set_speed(speed);
        log.clear();
        ASSERT_TRUE(player.play(4));
        ASSERT_TRUE(log.wait_count(2));
        // Seek into the middle: backward play goes on from the info chunk before the one there.
        const int64_t middle = infos[infos.size() / 2];
        player.seek(middle + 300, 0);
        EXPECT_EQ(player.get_state(), 4);
        const size_t at_seek = log.size();
        ASSERT_TRUE(log.wait_until([&](const std::vector<test::Picture>& p) {
            return p.size() >= at_seek + 2 && p.back().info_position == infos.front();
        }));
        player.pause();
        const auto pics = log.get();
        for (size_t i = 0; i < pics.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pics[i].chunk_position, first_picture_of(pics[i].info_position));
            if (i > at_seek) {
                EXPECT_LE(pics[i].info_position, pics[i - 1].info_position);
                EXPECT_LT(pics[i].info_position, middle);
            }
        }
        EXPECT_EQ(player.get_state(), 1);
        player.set_speed(1);
    }
}

// A speed change between steps does not make a step show more than one picture, and play
// afterwards runs at the new speed.
TEST_F(ReviewPlayer, SpeedChangeDuringSteps) {
    ASSERT_TRUE(player.play(7));
    ASSERT_TRUE(log.wait_count(1));
    for (int32_t speed : {2, 4, -2, -4, 1}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        player.set_speed(speed);
        const size_t before = log.size();
        ASSERT_TRUE(player.play(7));
        ASSERT_TRUE(log.wait_count(before + 1));
        settle();
        EXPECT_EQ(log.size(), before + 1);
        EXPECT_EQ(player.get_state(), 7);
        const auto pics = log.get();
        EXPECT_GT(pics.back().chunk_position, pics[pics.size() - 2].chunk_position);
    }
    player.set_speed(4);
    const size_t before = log.size();
    ASSERT_TRUE(player.play(3));
    ASSERT_TRUE(log.wait_count(before + 10));
    EXPECT_EQ(transform()->get_speed(), 4);
}

// Sound comes back after forward play was left by pause, a step or a seek. (A speed change back
// to normal, which resumes with the next audio chunk, is covered with a longer record in the
// player's tests.)
TEST_F(ReviewPlayer, SoundResumesAfterPauseStepSeekAndSpeedChange) {
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(player.source());
    ASSERT_NE(source, nullptr);
    CAudioPlay* audio = source->audio_output();
    ASSERT_NE(audio, nullptr);
    auto sounding = [&] {
        return test::eventually([&] {
            return audio->is_live() && audio->is_audible() &&
                   audio->state() == CAudioPlay::kPlaying;
        });
    };
    const std::function<void()> interruptions[] = {
        [&] { player.pause(); },
        [&] { player.play(7); },
        [&] { player.seek(report.info_positions[1] + 10, 0); },
    };
    for (size_t i = 0; i < std::size(interruptions); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(player.play(6));  // from the start each time
        ASSERT_TRUE(log.wait_count(log.size() + 1));
        ASSERT_TRUE(player.play(3));
        ASSERT_TRUE(sounding());
        interruptions[i]();
        if (player.get_state() != 3) {
            ASSERT_TRUE(player.play(3));
        }
        EXPECT_TRUE(sounding());
    }
}

// A change of the channel mask restarts a running mode in that mode; a paused player (after
// pause or a step) stays paused instead of racing through the record unpaced.
TEST_F(ReviewPlayer, ChannelMaskChangeKeepsAPausedPlayerPaused) {
    for (int32_t paused_by : {1, 7, 8}) {
        SCOPED_TRACE(::testing::Message() << "paused by " << paused_by);
        ASSERT_NO_FATAL_FAILURE(show_first_then_pause_by(paused_by));
        const size_t before = log.size();
        player.set_channel_mask(0xFFFF);
        settle();
        EXPECT_EQ(player.get_state(), paused_by);
        EXPECT_EQ(log.size(), before);
    }
    // A running mode is restarted in the same mode.
    ASSERT_TRUE(player.play(3));
    ASSERT_TRUE(log.wait_count(log.size() + 2));
    player.set_channel_mask(0xFFFF);
    EXPECT_EQ(player.get_state(), 3);
    ASSERT_TRUE(log.wait_count(log.size() + 2));
}

// A seek while paused (after pause or a step) shows the picture at the new position and stays
// paused, as after first or last; it does not race through the rest of the record unpaced.
TEST_F(ReviewPlayer, SeekWhilePausedShowsOnePictureThere) {
    const auto& infos = report.info_positions;
    for (int32_t paused_by : {1, 7, 8}) {
        SCOPED_TRACE(::testing::Message() << "paused by " << paused_by);
        ASSERT_NO_FATAL_FAILURE(show_first_then_pause_by(paused_by));
        const size_t before = log.size();
        player.seek(infos[3] + 500, 0);
        ASSERT_TRUE(log.wait_count(before + 1));
        settle();
        EXPECT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.get().back().chunk_position, first_picture_of(infos[3]));
        EXPECT_EQ(player.get_state(), paused_by);
    }
    // Playing on from there starts at that info chunk.
    const size_t before = log.size();
    ASSERT_TRUE(player.play(3));
    ASSERT_TRUE(log.wait_count(before + 1));
    EXPECT_EQ(log.get()[before].info_position, infos[3]);
}

// Leaving forward play for last, first or backward play silences the sound: the seconds of sound
// read ahead of the picture were otherwise still played (and drove the clock) while the last
// picture stood still or backward pictures came.
TEST_F(ReviewPlayer, LeavingForwardPlaySilencesTheSoundReadAhead) {
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(player.source());
    ASSERT_NE(source, nullptr);
    CAudioPlay* audio = source->audio_output();
    ASSERT_NE(audio, nullptr);
    for (int32_t mode : {5, 6, 4}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        ASSERT_TRUE(player.play(6));
        ASSERT_TRUE(log.wait_count(log.size() + 1));
        ASSERT_TRUE(player.play(3));
        ASSERT_TRUE(test::eventually([&] {
            return audio->is_live() && audio->is_audible() && audio->queued_items() > 0;
        }));
        ASSERT_TRUE(player.play(mode));
        EXPECT_FALSE(audio->is_live() && audio->is_audible());
        settle();
        EXPECT_FALSE(audio->is_live() && audio->is_audible());
    }
    // Forward play brings the sound back.
    ASSERT_TRUE(player.play(3));
    EXPECT_TRUE(test::eventually([&] { return audio->is_live() && audio->is_audible(); }));
}

}  // namespace
}  // namespace kov
