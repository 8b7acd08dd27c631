#include "engine/audio_play.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kov {
namespace {

using namespace std::chrono_literals;
constexpr uint32_t kSize = CAudioPlay::kBufferSize;

TEST(Mulaw, ExpandsByG711) {
    struct Case { uint8_t in; int16_t out; } cases[] = {
        {0xFF, 0}, {0x7F, 0}, {0x00, -32124}, {0x80, 32124},
        {0xFE, 8}, {0x7E, -8}, {0xF0, 120}, {0xEF, 132}, {0x8F, 16764}, {0x0F, -16764},
    };
    for (const Case& c : cases) EXPECT_EQ(mulaw_to_linear(c.in), c.out) << std::hex << int(c.in);
    // The sign bit mirrors the value; within a half the values run monotonically.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(mulaw_to_linear(uint8_t(b)), -mulaw_to_linear(uint8_t(b ^ 0x80))) << b;
    for (int b = 0x80; b < 0xFF; ++b) EXPECT_GT(mulaw_to_linear(uint8_t(b)), mulaw_to_linear(uint8_t(b + 1)));
}

TEST(AudioClock, SubtractsTheSoundAheadOfThePlayCursor) {
    struct Case { int64_t ts; uint32_t bytes; int64_t clock; } cases[] = {
        {10000, 0, 10000},
        {10000, 8000, 9500},           // half a second ahead
        {10000, 10, 9999},             // 0.625 ms: truncated
        {3000000123, 16000, 2999999123},  // a large timestamp keeps every millisecond
        {100, 3200, -100},
    };
    for (const Case& c : cases) EXPECT_EQ(audio_clock_from(c.ts, c.bytes), c.clock) << c.ts << " " << c.bytes;
}

// An audio output on a sound buffer whose cursor only the test moves.
class AudioPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(audio.open_device(SoundDevice::Manual));
        buffer = audio.sound_buffer();
        ASSERT_NE(buffer, nullptr);
    }
    uint32_t cursor() {
        uint32_t c = 0;
        buffer->get_play_cursor(&c);
        return c;
    }
    int32_t volume() {
        int32_t v = 1;
        buffer->get_volume(&v);
        return v;
    }
    void queue(int n, int64_t timestamp, uint8_t value = 0x80) {
        std::vector<uint8_t> piece(1000, value);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(audio.queue_piece(1000, 0, piece.data(), timestamp + 125 * i));
    }

    Clock clock{0};
    CAudioPlay audio{nullptr, &clock};
    SoundBuffer* buffer = nullptr;
};

TEST_F(AudioPlayTest, OpenLeavesFortyMillisecondsOfSilenceAhead) {
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
    EXPECT_TRUE(audio.is_audible());
    EXPECT_EQ(audio.write_cursor(), 2560u);
    EXPECT_EQ(audio.last_play_cursor(), 0u);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_FALSE(buffer->is_playing());
    EXPECT_FALSE(audio.feed_timer_running());
}

TEST_F(AudioPlayTest, APieceBecomesAnItemOf125Milliseconds) {
    queue(1, 5000);
    EXPECT_EQ(audio.queued_items(), 1u);
    EXPECT_EQ(audio.queued_bytes(), 2000u);
    EXPECT_EQ(audio.queued_bytes() * 1000 / CAudioPlay::kBytesPerSecond, 125u);
    EXPECT_FALSE(audio.queue_piece(0, 0, nullptr, 0));
}

TEST_F(AudioPlayTest, FeedWithoutDataWritesSilenceAndSetsUnderrun) {
    // Fill the ring with noise so the silence shows.
    std::vector<uint8_t> noise(kSize, 0x55);
    buffer->write(0, noise.data(), kSize);
    buffer->play();
    buffer->advance(2080);  // 480 bytes (30 ms) left ahead of the play cursor
    audio.feed_once();
    EXPECT_TRUE(audio.underrun());
    EXPECT_EQ(audio.last_play_cursor(), 2080u);
    EXPECT_EQ(audio.write_cursor(), 2560u + 2560u);
    const std::vector<uint8_t> ring = buffer->snapshot();
    EXPECT_EQ(ring[2560], 0);
    EXPECT_EQ(ring[5119], 0);
    EXPECT_EQ(ring[5120], 0x55);

    // With more than 40 ms buffered (2840 bytes), nothing more is written.
    buffer->advance(200);
    audio.feed_once();
    EXPECT_EQ(audio.write_cursor(), 5120u);
}

TEST_F(AudioPlayTest, FeedWritesQueuedSoundAndSetsTheClock) {
    clock = 1;  // anchored by the video
    queue(2, 40000, 0x80);
    buffer->play();
    buffer->advance(640);
    audio.feed_once();
    EXPECT_FALSE(audio.underrun());
    EXPECT_EQ(audio.queued_items(), 0u);
    EXPECT_EQ(audio.write_cursor(), 2560u + 4000u);
    // The second item (40125) ends, at 40250, at 6560: 5920 bytes (370 ms) ahead of the play
    // cursor 640, which thus plays 40250 - 370.
    EXPECT_EQ(clock.load(), 40250 - 370);
    const std::vector<uint8_t> ring = buffer->snapshot();
    int16_t s;
    std::memcpy(&s, &ring[2560], 2);
    EXPECT_EQ(s, 32124);
    std::memcpy(&s, &ring[6558], 2);
    EXPECT_EQ(s, 32124);
    EXPECT_EQ(ring[6560], 0);
}

TEST_F(AudioPlayTest, ClockIsLeftAloneWhenZeroOrMuted) {
    queue(1, 40000);
    buffer->play();
    buffer->advance(640);
    audio.feed_once();
    EXPECT_EQ(clock.load(), 0);  // not anchored yet

    clock = 7;
    audio.mute();
    queue(1, 50000);
    buffer->advance(640);
    audio.feed_once();
    EXPECT_EQ(audio.queued_items(), 0u);
    EXPECT_EQ(clock.load(), 7);
}

TEST_F(AudioPlayTest, FeedFillsAtMost99PercentOfTheFreeSpaceAndWraps) {
    queue(80, 0);  // 160000 bytes, more than the ring
    buffer->play();
    buffer->advance(640);
    audio.feed_once();
    // free = 640 - 2560 + 64000 = 62080; 0.99 of it is 61459, taken in whole samples.
    EXPECT_EQ(audio.write_cursor(), (2560u + 61458u) % kSize);
    EXPECT_EQ(audio.queued_bytes(), 160000u - 61458u);
    // The write cursor stays just behind the play cursor.
    const uint32_t gap = (cursor() + kSize - audio.write_cursor()) % kSize;
    EXPECT_GT(gap, 0u);
    EXPECT_LE(gap, 640u);
}

TEST_F(AudioPlayTest, PlayCursorJumpSkipsOnePeriod) {
    queue(4, 0);
    buffer->play();
    buffer->advance(CAudioPlay::kMaxCursorJump + 320);
    audio.feed_once();
    EXPECT_EQ(audio.write_cursor(), 2560u);  // nothing written
    EXPECT_EQ(audio.queued_bytes(), 8000u);
    EXPECT_FALSE(audio.underrun());

    buffer->advance(640);
    audio.feed_once();
    EXPECT_LT(audio.queued_bytes(), 8000u);  // feeding again

    // A jump backwards counts the same.
    const uint32_t written = audio.write_cursor();
    buffer->set_play_position(cursor() + kSize - 8000);
    audio.feed_once();
    EXPECT_EQ(audio.write_cursor(), written);
}

TEST_F(AudioPlayTest, MuteStartAndUnmute) {
    ASSERT_TRUE(buffer->set_volume(-500));
    audio.mute();
    EXPECT_FALSE(audio.is_audible());
    EXPECT_EQ(audio.saved_volume(), -500);
    EXPECT_EQ(volume(), -10000);

    // A muted output cannot be started.
    EXPECT_FALSE(audio.start());
    EXPECT_FALSE(buffer->is_playing());
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
    EXPECT_FALSE(audio.feed_timer_running());

    // A piece while muted does not make the buffer audible; its volume is kept for later.
    std::vector<uint8_t> piece(1000, 0xFF);
    ASSERT_TRUE(audio.queue_piece(1000, -300, piece.data(), 0));
    EXPECT_EQ(volume(), -10000);
    EXPECT_EQ(audio.saved_volume(), -300);

    buffer->play();
    buffer->advance(1000);
    audio.feed_once();
    audio.prime_and_unmute();
    EXPECT_TRUE(audio.is_audible());
    EXPECT_EQ(volume(), -300);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(audio.last_play_cursor(), 0u);
    EXPECT_EQ(audio.write_cursor(), 2560u);

    ASSERT_TRUE(audio.start());
    EXPECT_EQ(audio.state(), CAudioPlay::kPlaying);
    EXPECT_TRUE(buffer->is_playing());
    EXPECT_TRUE(audio.feed_timer_running());

    audio.stop();
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
    EXPECT_FALSE(buffer->is_playing());
    EXPECT_FALSE(audio.feed_timer_running());
    EXPECT_EQ(audio.write_cursor(), 0u);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_FALSE(audio.underrun());
    const std::vector<uint8_t> ring = buffer->snapshot();
    EXPECT_EQ(std::vector<uint8_t>(kSize, 0), ring);
}

TEST_F(AudioPlayTest, PrimeAndUnmuteOnAnAudibleOutputChangesNothing) {
    buffer->set_volume(-700);
    buffer->play();
    buffer->advance(2080);
    audio.feed_once();
    const uint32_t write = audio.write_cursor();
    const uint32_t play = cursor();
    ASSERT_NE(write, 2560u);

    audio.prime_and_unmute();
    EXPECT_TRUE(audio.is_audible());
    EXPECT_EQ(audio.write_cursor(), write);
    EXPECT_EQ(cursor(), play);
    EXPECT_EQ(audio.last_play_cursor(), play);
    EXPECT_EQ(volume(), -700);
}

TEST_F(AudioPlayTest, PiecesWhileNotLiveAreHeldNotPlayed) {
    {
        std::lock_guard<std::recursive_mutex> live(audio.live_lock());
        audio.set_live(false);
        audio.mute();
    }
    EXPECT_FALSE(audio.is_live());
    queue(5, 0);
    EXPECT_EQ(audio.queued_items(), 0u);
    EXPECT_EQ(audio.held_pieces(), 3u);  // the newest three
    audio.reset();
    EXPECT_EQ(audio.held_pieces(), 0u);

    audio.set_live(true);
    queue(2, 0);
    EXPECT_EQ(audio.queued_items(), 2u);
    audio.stop_and_clear();  // not playing: only clears
    EXPECT_EQ(audio.queued_items(), 0u);
}

TEST_F(AudioPlayTest, ReleaseDropsTheDevice) {
    queue(2, 0);
    audio.mute();
    audio.release();
    EXPECT_EQ(audio.state(), CAudioPlay::kNoDevice);
    EXPECT_TRUE(audio.is_audible());
    EXPECT_EQ(audio.sound_buffer(), nullptr);
    EXPECT_EQ(audio.queued_items(), 0u);
    std::vector<uint8_t> piece(1000, 0);
    EXPECT_FALSE(audio.queue_piece(1000, 0, piece.data(), 0));
    EXPECT_FALSE(audio.start());
    audio.feed_once();
    audio.prime_and_unmute();

    ASSERT_TRUE(audio.open_device(SoundDevice::Manual));  // opens again
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
}

TEST(AudioPlay, WithoutASoundDeviceOpenFailsAndEverythingIsANoOp) {
    const char* old_driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old_driver ? old_driver : "";
    const char* old_virtual = std::getenv("KOV_VIRTUAL_AUDIO");
    const std::string saved_virtual = old_virtual ? old_virtual : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    unsetenv("KOV_VIRTUAL_AUDIO");
    // Earlier tests of this program leave the process-wide virtual device on; with it, open
    // succeeds whatever the driver (the test failed from the second run in one process).
    const bool was_virtual = virtual_sound_device_in_use();
    use_virtual_sound_device(false);

    Clock clock{5};
    CAudioPlay audio(nullptr, &clock);
    EXPECT_FALSE(audio.open());
    EXPECT_EQ(audio.error(), SoundBuffer::kNoDriver);
    EXPECT_EQ(audio.state(), CAudioPlay::kNoDevice);
    EXPECT_FALSE(audio.start());
    audio.mute();
    EXPECT_TRUE(audio.is_audible());
    audio.prime_and_unmute();
    std::vector<uint8_t> piece(1000, 0);
    EXPECT_FALSE(audio.queue_piece(1000, 0, piece.data(), 100));
    audio.feed_once();
    audio.stop();
    audio.release();
    EXPECT_EQ(clock.load(), 5);

    if (old_driver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    if (old_virtual) setenv("KOV_VIRTUAL_AUDIO", saved_virtual.c_str(), 1);
    use_virtual_sound_device(was_virtual);
}

// The three threads at once, on the clock-driven virtual device: the read thread queues, the
// caller mutes and unmutes, the feed timer drains the queue into the buffer and drives the clock.
TEST(AudioPlay, FeedTimerDrainsTheQueueWhileOthersQueueAndMute) {
    Clock clock{1};
    CAudioPlay audio(nullptr, &clock);
    ASSERT_TRUE(audio.open_device(SoundDevice::Virtual));
    ASSERT_TRUE(audio.start());
    std::thread reader([&] {
        std::vector<uint8_t> piece(1000, 0xFF);
        for (int i = 0; i < 16; ++i) audio.queue_piece(1000, 0, piece.data(), 100000 + 125 * i);
    });
    for (int i = 0; i < 4; ++i) {
        std::lock_guard<std::recursive_mutex> live(audio.live_lock());
        audio.mute();
        audio.prime_and_unmute();
    }
    reader.join();
    // The ring takes almost 4 s, so the whole second of sound leaves the queue within a few feeds.
    for (int i = 0; i < 1000 && audio.queued_items() > 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(audio.queued_items(), 0u);
    EXPECT_GT(clock.load(), 90000);   // set from the written pieces' timestamps
    EXPECT_LE(clock.load(), 101875);
    audio.stop_and_clear();
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
    audio.release();
}

// The read thread starts the output at the first piece of a run while the caller may stop it
// (a speed change): the two must not tear the feed timer or the cursors apart.
TEST(AudioPlay, StartAndStopFromTwoThreads) {
    Clock clock{1};
    CAudioPlay audio(nullptr, &clock);
    ASSERT_TRUE(audio.open_device(SoundDevice::Virtual));
    std::thread reader([&] {
        std::vector<uint8_t> piece(1000, 0xFF);
        for (int i = 0; i < 200; ++i) {
            audio.start();
            audio.queue_piece(1000, 0, piece.data(), 1000 + 125 * i);
        }
    });
    for (int i = 0; i < 200; ++i) {
        audio.stop_and_clear();
        audio.feed_once();
    }
    reader.join();
    audio.stop();
    EXPECT_EQ(audio.state(), CAudioPlay::kCreated);
    EXPECT_FALSE(audio.feed_timer_running());
    EXPECT_EQ(audio.write_cursor(), 0u);
    audio.release();
    EXPECT_EQ(audio.state(), CAudioPlay::kNoDevice);
}

}  // namespace
}  // namespace kov
