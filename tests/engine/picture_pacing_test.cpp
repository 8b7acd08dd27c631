// Forward pacing on time the test controls: the speeds on the timer clock, and pictures held to
// an interpolated sound clock. Every figure is counted on the manual clock, never on the wall.
#include "engine/media_transform.h"
#include "engine/pacing_time.h"
#include "engine/sound_clock.h"
#include "tests/engine/transform_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace kov {
namespace {

// Time that moves only when the decode thread sleeps; `on_advance` sees every step.
class ManualTime : public PacingTime {
public:
    time_point now() override { return time_point{} + std::chrono::nanoseconds(ns_.load()); }
    void sleep_for(duration d) override {
        const int64_t to = ns_.load() + std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        if (on_advance) on_advance(to / 1'000'000);
        ns_.store(to);
        std::this_thread::yield();
    }
    double ms() const { return double(ns_.load()) / 1e6; }
    std::function<void(int64_t ms)> on_advance;

private:
    std::atomic<int64_t> ns_{0};
};

// A transform paced by a manual clock; the manual time of every presented picture.
struct PacedRun {
    ManualTime time;
    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<PlayState> state{PlayState::Forward};
    std::atomic<uint8_t> enable_audio{0};
    std::atomic<int> calls{0};
    Presented presented;
    std::mutex m;
    std::vector<double> at;
    c_ruza_media_transform t;

    PacedRun() {
        t.set_render_callback(&Presented::callback, &presented);
        t.set_codec_factory([this] { return std::make_unique<FakeCodec>(&calls); });
        t.set_pacing_time(&time);
        presented.hook = [this](const FrameInfo&) {
            std::lock_guard<std::mutex> g(m);
            at.push_back(time.ms());
        };
    }
    ~PacedRun() { t.stop(true); }
    void start() { t.start(&clock, &clock_started, &state, &enable_audio); }
    std::vector<double> times() {
        std::lock_guard<std::mutex> g(m);
        return at;
    }
};

TEST(PicturePacing, EverySpeedOnTheTimerClockKeepsItsRateWithinThreePercent) {
    const int32_t speeds[] = {-4, -2, 1, 2, 4};
    const int32_t rates[] = {30, 15, 10};
    for (int32_t fr : rates) {
        for (int32_t speed : speeds) {
            SCOPED_TRACE(::testing::Message() << "speed " << speed << " fps " << fr);
            PacedRun run;
            run.t.set_speed(speed);
            run.start();
            const int n = 40;
            for (int i = 0; i < n + 5; ++i) run.t.push(sample(int64_t(i) * 1000 / fr, i == 0, 64, fr));
            ASSERT_TRUE(run.presented.wait_for(n));
            const std::vector<double> at = run.times();
            const double nominal = 1000.0 / fr * (speed > 0 ? 1.0 / speed : double(-speed));
            const double mean = (at[n - 1] - at[0]) / double(n - 1);
            EXPECT_NEAR(mean / nominal, 1.0, 0.03) << "mean interval " << mean << " ms";
        }
    }
}

// A device that reports the sound it plays every 40 ms: timestamp base + time.
struct ReportingDevice {
    SoundClock sound;
    int64_t base = 0;
    int64_t last_report = -1000;
    std::atomic<bool> paused{false};
    void on_advance(int64_t ms) {
        if (paused.load()) return;
        const int64_t slot = ms / 40 * 40;
        if (slot == last_report) return;
        last_report = slot;
        sound.report(base + slot, SoundClock::time_point{} + std::chrono::milliseconds(slot),
                     base + 1'000'000);
    }
};

TEST(PicturePacing, PicturesAreShownWhenTheInterpolatedSoundReachesThem) {
    PacedRun run;
    ReportingDevice device;
    device.base = 10'000;
    run.time.on_advance = [&](int64_t ms) { device.on_advance(ms); };
    run.t.set_sound_clock(&device.sound);
    run.enable_audio = 1;
    run.t.set_speed(1);
    run.start();
    const int n = 12;
    for (int i = 0; i < n; ++i) run.t.push(sample(10'000 + 33 * i, i == 0));
    ASSERT_TRUE(run.presented.wait_for(n));
    const std::vector<double> at = run.times();
    // Between two reports (40 ms apart) the clock runs on: each picture comes within the 2 ms
    // poll of its time, not at the next report. Its time is the exact frame time (the
    // timestamps, 33 ms apart, lose a third of a millisecond a picture).
    for (int i = 0; i < n; ++i) EXPECT_NEAR(at[i], 1000.0 * i / 30, 2.5) << "picture " << i;
}

TEST(PicturePacing, APictureFarAheadOfTheSoundReanchorsAndTheRestFollowTheSoundsPace) {
    PacedRun run;
    ReportingDevice device;
    device.base = 10'000;  // the sound is ten seconds behind the pictures
    run.time.on_advance = [&](int64_t ms) { device.on_advance(ms); };
    run.t.set_sound_clock(&device.sound);
    run.enable_audio = 1;
    run.start();
    const int n = 12;
    for (int i = 0; i < n; ++i) run.t.push(sample(20'000 + 33 * i, i == 0));
    ASSERT_TRUE(run.presented.wait_for(n));
    const std::vector<double> at = run.times();
    // No wait for the sound to catch up ten seconds, no race either: one frame apart.
    EXPECT_LT(at[1], 1000.0 / 30 + 2.5);
    for (int i = 2; i < n; ++i) EXPECT_NEAR(at[i] - at[i - 1], 1000.0 / 30, 2.5) << "picture " << i;
}

TEST(PicturePacing, PicturesOfASecondComeEvenlyAcrossItsInfoChunk) {
    PacedRun run;
    ReportingDevice device;
    device.base = 5'000;
    run.time.on_advance = [&](int64_t ms) { device.on_advance(ms); };
    run.t.set_sound_clock(&device.sound);
    run.enable_audio = 1;
    run.start();
    // Two seconds as the reader makes them: 33 ms steps, restarting at each info chunk.
    for (int sec = 0; sec < 2; ++sec)
        for (int i = 0; i < 30; ++i) {
            auto s = sample(5'000 + 1000 * sec + 33 * i, i == 0);
            s->info_position = 2048 * sec;
            run.t.push(std::move(s));
        }
    ASSERT_TRUE(run.presented.wait_for(45));
    const std::vector<double> at = run.times();
    double longest = 0;
    for (size_t i = 1; i < at.size(); ++i) longest = std::max(longest, at[i] - at[i - 1]);
    EXPECT_LT(longest, 36.0) << ::testing::PrintToString(at);  // not the 43 ms that the timestamps leave at the second's end
    EXPECT_NEAR(at[30], 1000.0, 2.5);
}

TEST(PicturePacing, AHeldSoundClockHoldsThePicturesToThePlaybackClock) {
    PacedRun run;
    ReportingDevice device;
    device.base = 10'000;
    run.time.on_advance = [&](int64_t ms) {
        device.on_advance(ms);
        if (ms >= 110 && !device.paused.exchange(true)) device.sound.hold();
    };
    run.t.set_sound_clock(&device.sound);
    run.enable_audio = 1;
    run.start();
    for (int i = 0; i < 10; ++i) run.t.push(sample(10'000 + 33 * i, i == 0));
    ASSERT_TRUE(run.presented.wait_for(4));  // 0, 33, 66, 99
    // The sound stops at 110 ms; the playback clock (the first picture's, nobody advances it
    // here) holds the fifth picture however long the manual time runs on.
    while (run.time.ms() < 1'000) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(run.presented.get().size(), 4u);
    EXPECT_TRUE(run.t.is_waiting());
    run.clock = 10'000 + 134;  // the fifth picture's exact time
    ASSERT_TRUE(run.presented.wait_for(5));
}

// A sound device that plays faster or slower than real time: the pictures follow it only within
// the rate's tolerance, so playback keeps its speed whatever the device does.
TEST(PicturePacing, ASoundDeviceOffRealTimeCannotMakeThePicturesRaceOrCrawl) {
    for (double rate : {0.5, 0.8, 1.25, 2.0, 3.0}) {
        SCOPED_TRACE(rate);
        PacedRun run;
        SoundClock sound;
        int64_t last = -1000;
        run.time.on_advance = [&](int64_t ms) {
            const int64_t slot = ms / 40 * 40;
            if (slot == last) return;
            last = slot;
            const int64_t played = 10'000 + int64_t(double(slot) * rate);
            sound.report(played, SoundClock::time_point{} + std::chrono::milliseconds(slot),
                         10'000'000);
        };
        run.t.set_sound_clock(&sound);
        run.enable_audio = 1;
        run.start();
        const int n = 60;
        for (int i = 0; i < n + 5; ++i) run.t.push(sample(10'000 + 33 * i + i / 3, i == 0));
        ASSERT_TRUE(run.presented.wait_for(n));
        const std::vector<double> at = run.times();
        const double mean = (at[n - 1] - at[1]) / double(n - 2);
        EXPECT_NEAR(mean / (1000.0 / 30), 1.0, 0.03) << "mean interval " << mean << " ms";
    }
}

// The presenting time is taken across the millisecond clock's wrap-around: a picture presented
// just as the clock wrapped gave a budget of about 49 days before (the pacing then slept until
// paused).
TEST(PicturePacing, FrameBudgetAcrossTheClockWrap) {
    EXPECT_EQ(frame_budget(30, 1000, 1005), 28);
    EXPECT_EQ(frame_budget(30, 0xFFFFFFF0u, 5), 33 - 21);
    EXPECT_EQ(frame_budget(10, 0xFFFFFFFFu, 0), 99);
    EXPECT_EQ(frame_budget(5, 100, 400), 200 - 300);  // slow presenting: no wait
    EXPECT_EQ(frame_budget(0, 0, 5), 0);
}

}  // namespace
}  // namespace kov
