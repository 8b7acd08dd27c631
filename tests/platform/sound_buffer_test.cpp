/*
 * Exercises a ring buffer of 16-bit sound with a play cursor, on each kind of device. The Manual
 * device moves when the test calls advance or render, which makes positions and samples exact; the
 * Virtual one follows the steady clock; the System one goes through SDL. Data enters by write or
 * lock and wraps at the end of the ring, and the cursor wraps likewise. Device choice depends on a
 * process-wide switch and on environment variables, so tests that touch these put them back.
 */
#include "platform/sound_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace kov {
namespace {

using namespace std::chrono_literals;
// Four seconds of sound at the 16000 bytes per second that the clock test below counts with.
constexpr uint32_t kSize = 64000;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not stay valid after setenv.
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        // A null value means that the variable is to be absent during the test, which differs from
        // being empty.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Tells a variable that was unset from one that was set to an empty string, so that the
    // destructor restores the right state.
    bool had_ = false;
};

TEST(SoundBuffer, GainFromHundredthsOfDecibel) {
    // The gain is 10^(volume / 2000): -2000 gives 0.1, and -600 gives 10^-0.3 = 0.501187. From
    // -10000 down it is silence, and above 0 it stays at 1.
    struct Case { int32_t volume; float gain; } cases[] = {
        {0, 1.0f}, {-2000, 0.1f}, {-4000, 0.01f}, {-600, 0.501187f},
        {-10000, 0.0f}, {-20000, 0.0f}, {500, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(SoundBuffer::gain_of(c.volume), c.gain, 1e-5f) << c.volume;
}

TEST(SoundBuffer, ClosedBufferRefusesEverything) {
    SoundBuffer buffer;
    uint32_t cursor = 7;
    int32_t volume = 7;
    EXPECT_FALSE(buffer.is_open());
    EXPECT_FALSE(buffer.play());
    EXPECT_FALSE(buffer.get_play_cursor(&cursor));
    EXPECT_FALSE(buffer.set_play_position(0));
    // The null data pointer must not be read: the call has to fail because the buffer is closed.
    EXPECT_FALSE(buffer.write(0, nullptr, 10));
    EXPECT_FALSE(buffer.lock(0, 10));
    EXPECT_FALSE(buffer.set_volume(0));
    EXPECT_FALSE(buffer.get_volume(&volume));
    // Both calls must be harmless on a buffer that was never opened.
    buffer.stop();
    buffer.close();
}

TEST(SoundBuffer, RefusesABadLayout) {
    SoundBuffer buffer;
    int error = 0;
    EXPECT_FALSE(buffer.open(0, {}, SoundDevice::Manual, &error));
    EXPECT_EQ(error, SoundBuffer::kInvalidArg);
    EXPECT_FALSE(buffer.open(kSize + 1, {}, SoundDevice::Manual, &error));  // not whole samples
    SoundFormat stereo;
    stereo.channels = 2;
    // 64000 bytes would hold a whole number of stereo frames, so it is the channel count that is
    // refused here.
    EXPECT_FALSE(buffer.open(kSize, stereo, SoundDevice::Manual, &error));
    EXPECT_EQ(error, SoundBuffer::kInvalidArg);
}

TEST(SoundBuffer, LockedRegionWrapsInTwoParts) {
    SoundBuffer buffer;
    ASSERT_TRUE(buffer.open(kSize, {}, SoundDevice::Manual));
    {
        SoundBuffer::Region r = buffer.lock(1000, 200);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.size1, 200u);
        EXPECT_EQ(r.part2, nullptr);
        EXPECT_EQ(r.size2, 0u);
    }
    {
        // Thirty bytes from offset 63990: ten reach the end of the ring and the other twenty
        // continue at its start. The braces end each region before the buffer is used again.
        SoundBuffer::Region r = buffer.lock(kSize - 10, 30);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.size1, 10u);
        ASSERT_NE(r.part2, nullptr);
        EXPECT_EQ(r.size2, 20u);
        EXPECT_EQ(r.part1 + 10, r.part2 + kSize);  // part 2 is the start of the ring
    }
    uint8_t data[30];
    for (int i = 0; i < 30; ++i) data[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(buffer.write(kSize - 10, data, 30));
    std::vector<uint8_t> ring = buffer.snapshot();
    ASSERT_EQ(ring.size(), kSize);
    // The values 1 to 10 land in the last ten bytes and 11 to 30 at offsets 0 to 19. Offset 20 was
    // never written and still holds the zero it had after opening.
    EXPECT_EQ(std::memcmp(&ring[kSize - 10], data, 10), 0);
    EXPECT_EQ(std::memcmp(&ring[0], data + 10, 20), 0);
    EXPECT_EQ(ring[20], 0);

    // The silence covers offsets 63996 to 63999 and 0 to 3. Offset 4 must keep data[14], the value
    // 15, which shows that the wrapped part ends in the right place.
    ASSERT_TRUE(buffer.write_silence(kSize - 4, 8));
    ring = buffer.snapshot();
    EXPECT_EQ(ring[kSize - 4], 0);
    EXPECT_EQ(ring[3], 0);
    EXPECT_EQ(ring[4], data[14]);
}

TEST(SoundBuffer, ManualCursorMovesOnlyWhilePlayingAndWraps) {
    SoundBuffer buffer;
    ASSERT_TRUE(buffer.open(kSize, {}, SoundDevice::Manual));
    uint32_t cursor = 1;
    buffer.advance(100);  // stopped: stays
    ASSERT_TRUE(buffer.get_play_cursor(&cursor));
    EXPECT_EQ(cursor, 0u);

    ASSERT_TRUE(buffer.play());
    buffer.advance(100);
    buffer.get_play_cursor(&cursor);
    EXPECT_EQ(cursor, 100u);
    // 100 + 63960 = 64060, which is 60 after wrapping at 64000.
    buffer.advance(kSize - 40);
    buffer.get_play_cursor(&cursor);
    EXPECT_EQ(cursor, 60u);

    // 64007 modulo 64000 is 7, which is rounded down to 6 so that playing never starts in the
    // middle of a sample.
    ASSERT_TRUE(buffer.set_play_position(kSize + 7));  // modulo the size, whole samples
    buffer.get_play_cursor(&cursor);
    EXPECT_EQ(cursor, 6u);
}

TEST(SoundBuffer, RenderPlaysAtTheGainAndMovesTheCursor) {
    SoundBuffer buffer;
    ASSERT_TRUE(buffer.open(kSize, {}, SoundDevice::Manual));
    const int16_t samples[4] = {1000, -1000, 32767, -32768};
    ASSERT_TRUE(buffer.write(kSize - 4, samples, 8));  // wraps after two samples
    ASSERT_TRUE(buffer.set_play_position(kSize - 4));
    ASSERT_TRUE(buffer.set_volume(-600));  // half amplitude
    int32_t volume = 0;
    ASSERT_TRUE(buffer.get_volume(&volume));
    EXPECT_EQ(volume, -600);

    // Filled with ones, so that the stopped render has to write the zeros itself and cannot just
    // leave the output alone.
    int16_t out[4] = {1, 1, 1, 1};
    buffer.render(reinterpret_cast<uint8_t*>(out), sizeof out);  // stopped: silence
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);

    ASSERT_TRUE(buffer.play());
    // The first sample out is the 1000 at the start position, so the render while stopped must not
    // have moved the cursor.
    buffer.render(reinterpret_cast<uint8_t*>(out), sizeof out);
    EXPECT_NEAR(out[0], 501, 1);
    EXPECT_NEAR(out[1], -501, 1);
    // 32767 * 0.501187 is about 16422.4, and the tolerance of 1 allows for either way of rounding.
    EXPECT_NEAR(out[2], 16422, 1);
    EXPECT_NEAR(out[3], -16423, 1);
    uint32_t cursor = 0;
    buffer.get_play_cursor(&cursor);
    // Eight bytes from offset 63996 lead to 64004, which wraps to 4.
    EXPECT_EQ(cursor, 4u);

    ASSERT_TRUE(buffer.set_volume(-10000));
    buffer.render(reinterpret_cast<uint8_t*>(out), sizeof out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    // A volume below the range is accepted but stored as the lowest value, -10000.
    ASSERT_TRUE(buffer.set_volume(-20000));
    buffer.get_volume(&volume);
    EXPECT_EQ(volume, -10000);
}

// The virtual cursor is a function of the steady clock; bound it by clock readings taken around
// play and around the read, so nothing depends on how fast this machine runs.
TEST(SoundBuffer, VirtualCursorFollowsTheClockAndWraps) {
    using clock = std::chrono::steady_clock;
    auto bytes = [](clock::duration d) {
        // Turns elapsed time into bytes at 16000 per second, through microseconds so that
        // fractions of a millisecond count: 100 ms becomes 1600.
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count() * 16000 / 1000000;
    };
    SoundBuffer buffer;
    ASSERT_TRUE(buffer.open(kSize, {}, SoundDevice::Virtual));
    EXPECT_EQ(buffer.device(), SoundDevice::Virtual);
    const uint32_t start = kSize - 800;  // 50 ms before the end
    ASSERT_TRUE(buffer.set_play_position(start));

    const auto before_play = clock::now();
    ASSERT_TRUE(buffer.play());
    const auto after_play = clock::now();
    std::this_thread::sleep_for(100ms);
    const auto before_read = clock::now();
    uint32_t cursor = 0;
    ASSERT_TRUE(buffer.get_play_cursor(&cursor));
    const auto after_read = clock::now();
    // The ring lasts 4 seconds. After a longer delay the cursor could come round past its start,
    // and the distance moved could no longer be told from its position.
    if (after_read - before_play > 3s) GTEST_SKIP() << "machine too slow to bound one loop";

    // 100 ms is 1600 bytes: past the end, so the cursor has wrapped to the start of the ring.
    const int64_t lo = bytes(before_read - after_play) - 2;
    // The bounds use the longest and the shortest time the sound can have played; the 2 bytes of
    // slack are one sample, for rounding.
    const int64_t hi = bytes(after_read - before_play) + 2;
    // Adding the ring size keeps the difference positive after a wrap: a cursor of 800 gives 800 +
    // 64000 - 63200 = 1600 bytes moved.
    const int64_t moved = (int64_t{cursor} + kSize - start) % kSize;
    EXPECT_LT(cursor, start);
    EXPECT_EQ(cursor % 2, 0u);
    EXPECT_GE(moved, lo);
    EXPECT_LE(moved, hi);

    // Stopped, the cursor holds still.
    buffer.stop();
    uint32_t held = 0, later = 0;
    buffer.get_play_cursor(&held);
    std::this_thread::sleep_for(20ms);
    buffer.get_play_cursor(&later);
    EXPECT_EQ(held, later);
    // The buffer played on between the first reading and stop, so the held position may lie
    // further on but not behind.
    EXPECT_GE((int64_t{held} + kSize - start) % kSize, moved);
}

TEST(SoundBuffer, ProcessWideSwitchAndEnvironmentPickTheVirtualDevice) {
    {
        // With the variable removed, the switch alone decides, and opening without naming a device
        // must follow it.
        ScopedEnv env("KOV_VIRTUAL_AUDIO", nullptr);
        use_virtual_sound_device(true);
        EXPECT_TRUE(virtual_sound_device_in_use());
        SoundBuffer buffer;
        ASSERT_TRUE(buffer.open(kSize));
        EXPECT_EQ(buffer.device(), SoundDevice::Virtual);
        // The switch is process-wide, so it is turned off again for later tests, and so that the
        // variable alone decides below.
        use_virtual_sound_device(false);
        EXPECT_FALSE(virtual_sound_device_in_use());
    }
    ScopedEnv env("KOV_VIRTUAL_AUDIO", "1");
    EXPECT_TRUE(virtual_sound_device_in_use());
    SoundBuffer buffer;
    ASSERT_TRUE(buffer.open(kSize));
    EXPECT_EQ(buffer.device(), SoundDevice::Virtual);
}

TEST(SoundBuffer, WithoutASoundDriverOpenFails) {
    ScopedEnv virt("KOV_VIRTUAL_AUDIO", nullptr);
    // SDL takes its audio driver from this variable, and a name it does not know makes opening
    // fail even on a machine with a sound card.
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    SoundBuffer buffer;
    int error = 0;
    EXPECT_FALSE(buffer.open(kSize, {}, SoundDevice::System, &error));
    EXPECT_EQ(error, SoundBuffer::kNoDriver);
    EXPECT_FALSE(buffer.is_open());
}

// SDL's dummy driver consumes sound in real time without hardware: the callback path moves the
// play cursor just as a sound card would.
TEST(SoundBuffer, SdlCallbackAdvancesTheCursor) {
    // Both variables are set before the buffer is created and restored after it is destroyed, as
    // locals are destroyed in reverse order.
    ScopedEnv virt("KOV_VIRTUAL_AUDIO", nullptr);
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SoundBuffer buffer;
    int error = 0;
    if (!buffer.open(kSize, {}, SoundDevice::System, &error)) GTEST_SKIP() << "no SDL dummy driver";
    EXPECT_EQ(buffer.device(), SoundDevice::System);
    ASSERT_TRUE(buffer.play());
    uint32_t cursor = 0;
    // Polls for up to 5 seconds and ends at the first movement, since it is not known when SDL
    // makes its first callback.
    for (int i = 0; i < 500 && cursor == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        buffer.get_play_cursor(&cursor);
    }
    EXPECT_NE(cursor, 0u);
    EXPECT_EQ(cursor % 2, 0u);
    buffer.stop();
    buffer.close();
    EXPECT_FALSE(buffer.is_open());
}

// Opening the sound card leaves the end-of-program signals alone: SDL would otherwise turn them
// into its own quit event, which nothing reads, and `kill` or a logout would not end the program.
TEST(SoundBuffer, OpeningTheSoundCardKeepsTheProgramKillable) {
    ScopedEnv virt("KOV_VIRTUAL_AUDIO", nullptr);
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const int signals[] = {SIGTERM, SIGINT};
    struct sigaction before[2] {};
    // A null new action makes sigaction report the current handler without changing it.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(signals[i], nullptr, &before[i]), 0);
    SoundBuffer buffer;
    int error = 0;
    if (!buffer.open(kSize, {}, SoundDevice::System, &error)) GTEST_SKIP() << "no SDL dummy driver";
    for (int i = 0; i < 2; ++i) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(signals[i], nullptr, &now), 0);
        // Compared while the device is still open, since that is when a handler taken over by SDL
        // would be in place.
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << "signal " << signals[i];
    }
    buffer.close();
}

}  // namespace
}  // namespace kov
