#include "engine/client_site.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/media_source.h"
#include "engine/record_format.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

struct Player : ::testing::Test {
    // Selected before a test opens a record, so that sound results do not depend on the machine's
    // hardware.
    void SetUp() override { use_virtual_sound_device(true); }
    std::string record(const SynthOptions& o, SynthReport* report = nullptr) {
        return test::make_record(dir, o, report);
    }
    bool open(const std::string& path) {
        OpenParams p;
        p.path = path;
        return player.open(&p, &test::PictureLog::callback, &log, false);
    }
    // The order matters: members are destroyed last to first, so the player goes while the log its
    // callback writes to and the directory with its record still exist.
    test::TempDir dir;
    test::PictureLog log;
    CClientSite player;
};

TEST_F(Player, WithoutASourceEverythingIsEmpty) {
    EXPECT_FALSE(player.play(PlayState::StepForward));
    EXPECT_FALSE(player.play(PlayState::Forward));
    EXPECT_EQ(player.get_reader_status(), 3);
    EXPECT_EQ(player.get_state(), PlayState::Idle);
    EXPECT_EQ(player.get_file_size(), 0);
    EXPECT_EQ(player.get_current_frame_position(), 0);
    EXPECT_FALSE(player.is_open());
    CalendarTime t;
    player.get_start_time(&t);
    EXPECT_EQ(t, CalendarTime{});
    player.pause();
    player.seek(0, 0);
    player.close(true);
    player.on_timer();  // no source: the clock stays
    EXPECT_EQ(player.clock().load(), 0);
}

// Both a source kind of 1 and missing parameters make open return false.
TEST_F(Player, OtherSourceKindsAreRefused) {
    OpenParams p;
    p.source_kind = 1;
    EXPECT_FALSE(player.open(&p, &test::PictureLog::callback, &log, false));
    EXPECT_FALSE(player.open(nullptr, &test::PictureLog::callback, &log, false));
}

TEST_F(Player, ClockAdvancesByStateAndSpeed) {
    SynthOptions o;
    o.seconds = 2;
    ASSERT_TRUE(open(record(o)));
    ASSERT_TRUE(player.stop());  // the 30 ms timer; the ticks are driven by hand below
    struct Case { PlayState state; int32_t speed; int64_t delta; };
    const Case cases[] = {
        {PlayState::Forward, 4, 120}, {PlayState::Forward, 2, 60}, {PlayState::Forward, 1, 30}, {PlayState::Forward, -2, 30}, {PlayState::Forward, -4, 30},
        {PlayState::Idle, 2, 60},  {PlayState::StepForward, 1, 30}, {PlayState::StepForward, -4, 30},
        {PlayState::Backward, -2, -30}, {PlayState::Backward, 2, 60}, {PlayState::Backward, 1, 30}, {PlayState::StepBackward, -4, -30},
        {PlayState::Paused, 4, 0},   {PlayState::Last, 1, 0},   {PlayState::First, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " speed " << c.speed);
        player.set_state(c.state);
        player.set_speed(c.speed);
        player.clock() = 10'000;
        player.on_timer();
        EXPECT_EQ(player.clock().load(), 10'000 + c.delta);
    }

    // Normal play with sound heard: a tick sets the clock to that sound's time (which runs on
    // at most 100 ms past its last report), instead of counting on from where it was.
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(player.source());
    ASSERT_NE(source, nullptr);
    player.set_state(PlayState::Forward);
    player.set_speed(1);
    // The paused audio output's 40 ms feed holds the sound clock: a hold that falls between
    // the report and the tick is waited out by trying again.
    for (int attempt = 0; attempt < 100 && player.clock().load() < 20'000; ++attempt) {
        source->sound_clock().report(20'000, std::chrono::steady_clock::now(), 25'000);
        player.clock() = 10'000;
        player.on_timer();
    }
    EXPECT_GE(player.clock().load(), 20'000);
    EXPECT_LE(player.clock().load(), 20'000 + SoundClock::kMaxExtrapolationMs);
    player.set_speed(2);  // other speeds count ticks
    player.clock() = 10'000;
    player.on_timer();
    EXPECT_EQ(player.clock().load(), 10'060);
    player.set_speed(1);
    source->sound_clock().hold();  // nothing audible: ticks again
    player.clock() = 10'000;
    player.on_timer();
    EXPECT_EQ(player.clock().load(), 10'030);
}

TEST_F(Player, CalendarSlotsCarryOutOfRangeFields) {
    SynthOptions o;
    o.seconds = 3;
    o.start = CalendarTime{2012, 2, 0, 28, 23, 59, 57, 0};
    SynthReport report;
    const std::string path = record(o, &report);
    // The first info chunk says 23:59:60, one second past the last of February 28th (leap year).
    auto bytes = test::read_file(path);
    // Byte 21 of the info chunk holds the seconds.
    bytes[report.info_positions[0] + 21] = 60;
    test::write_file(path, bytes);
    ASSERT_TRUE(open(path));
    CalendarTime start, end;
    player.get_start_time(&start);
    player.get_end_time(&end);
    // The calendar form carries: 60 seconds roll over minute, hour and day. The end comes from
    // unedited data, 57 + 2 = 59 seconds, and so lies before the start here.
    EXPECT_EQ(start, (CalendarTime{2012, 2, 0, 29, 0, 0, 0, 0}));
    EXPECT_EQ(end, (CalendarTime{2012, 2, 0, 28, 23, 59, 59, 0}));
    // The packed form keeps the 60 as stored, without a carry.
    EXPECT_EQ(player.get_start_time_packed(), pack_date_time(12, 2, 28, 23, 59, 60));
}

TEST_F(Player, PlaysPausesAndClosesWithoutFurtherPictures) {
    SynthOptions o;
    o.seconds = 4;
    ASSERT_TRUE(open(record(o)));
    EXPECT_TRUE(player.is_open());
    EXPECT_EQ(player.get_state(), PlayState::Paused);
    ASSERT_TRUE(player.play(PlayState::Forward));
    EXPECT_EQ(player.get_state(), PlayState::Forward);
    ASSERT_TRUE(log.wait_count(5));
    EXPECT_GT(player.get_current_frame_position(), 0);
    EXPECT_GE(player.get_current_time(), 0);
    player.pause();
    EXPECT_EQ(player.get_state(), PlayState::Paused);
    const size_t after_pause = log.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(log.size(), after_pause);
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(after_pause + 3));
    player.close(true);
    EXPECT_EQ(player.source(), nullptr);
    EXPECT_FALSE(player.is_open());
    const size_t after_close = log.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.size(), after_close);
    // And the same player opens again.
    ASSERT_TRUE(open(record(o)));
    ASSERT_TRUE(player.play(PlayState::First));
    ASSERT_TRUE(log.wait_count(after_close + 1));
}

TEST_F(Player, SoundIsFedOnlyAtNormalSpeedAndRestartsWithTheNextAudioChunk) {
    // Longer than the read-ahead (280 pictures), so that reading is still going on.
    SynthOptions o;
    o.seconds = 15;
    ASSERT_TRUE(open(record(o)));
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(player.source());
    ASSERT_NE(source, nullptr);
    CAudioPlay* audio = source->audio_output();
    ASSERT_NE(audio, nullptr);

    ASSERT_TRUE(player.play(PlayState::Forward));
    player.set_speed(1);
    ASSERT_TRUE(test::eventually([&] { return audio->is_live() && audio->queued_items() > 0; }));
    player.set_speed(2);
    EXPECT_EQ(audio->queued_items(), 0u);
    ASSERT_TRUE(log.wait_count(log.size() + 40));  // over a second of record at double speed
    EXPECT_EQ(audio->queued_items(), 0u);
    EXPECT_EQ(player.get_speed(), 2);

    player.set_speed(1);
    EXPECT_FALSE(audio->is_live());  // silenced until the next audio chunk
    ASSERT_TRUE(test::eventually([&] { return audio->is_live() && audio->is_audible(); }));
    EXPECT_EQ(audio->state(), CAudioPlay::kPlaying);
}

}  // namespace
}  // namespace kov
