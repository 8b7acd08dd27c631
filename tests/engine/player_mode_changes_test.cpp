// The player across its mode changes: steps, seeks, speeds, the channel mask, backward play.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/engine/small_record_player.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

using PlayerModes = test::SmallRecordPlayer;

// With the video channel switched off nothing decodes the samples, so the read thread must not

// heap them up: backward play at the first info chunk reads its key frame again and again.
TEST_F(PlayerModes, SwitchedOffVideoDoesNotHeapUpSamples) {
    player.set_channel_mask(0);
    ASSERT_TRUE(player.play(PlayState::Backward));
    std::this_thread::sleep_for(400ms);
    EXPECT_LE(transform()->get_queue_length(), c_mirn_eye_media_source::kMaxQueuedSamples + 1);
    EXPECT_EQ(log.size(), 0u);
    ASSERT_TRUE(player.play(PlayState::Forward));
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(transform()->get_queue_length(), c_mirn_eye_media_source::kMaxQueuedSamples + 1);
    EXPECT_EQ(log.size(), 0u);
    // Back on: pictures come again.
    player.set_channel_mask(1);
    ASSERT_TRUE(player.play(PlayState::First));
    ASSERT_TRUE(log.wait_count(1));
}

// Steps right after opening (state 1, and state 0 as the main view leaves it after a preview):

// forward shows the first picture, back stays at the first info chunk.
TEST_F(PlayerModes, StepsRightAfterOpen) {
    const int64_t first = first_picture_of(report.info_positions.front());
    for (PlayState start_state : {PlayState::Paused, PlayState::Idle}) {
        for (PlayState mode : {PlayState::StepForward, PlayState::StepBackward}) {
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
TEST_F(PlayerModes, BackwardPlayAtEachSpeedAndSeekDuringIt) {
    const auto& infos = report.info_positions;
    for (int32_t speed : {-2, 1, 4}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        ASSERT_TRUE(player.play(PlayState::Last));  // the last second
        ASSERT_TRUE(log.wait_count(1));
        player.set_speed(speed);
        log.clear();
        ASSERT_TRUE(player.play(PlayState::Backward));
        ASSERT_TRUE(log.wait_count(2));
        // Seek into the middle: backward play goes on from the picture there, every picture.
        const int64_t middle = infos[infos.size() / 2];
        const auto& videos = report.video_positions;
        const size_t target = size_t(std::lower_bound(videos.begin(), videos.end(), middle) -
                                     videos.begin()) + 3;
        player.seek(videos[target] + 4, 0);
        EXPECT_EQ(player.get_state(), PlayState::Backward);
        ASSERT_TRUE(log.wait_until([&](const std::vector<test::Picture>& p) {
            return !p.empty() && p.back().chunk_position == first_picture_of(infos.front());
        }));
        player.pause();
        const auto pics = log.get();
        const auto from = std::find_if(pics.begin(), pics.end(), [&](const test::Picture& p) {
            return p.chunk_position == videos[target] + 4;
        });
        ASSERT_NE(from, pics.end());
        // Newest first; a picture left out when decoding fell behind is skipped, never shown
        // out of order.
        for (auto it = from + 1; it != pics.end(); ++it)
            EXPECT_LT(it->chunk_position, (it - 1)->chunk_position);
        if (player.transform()->dropped_pictures() == 0) {
            for (auto it = from; it != pics.end(); ++it)
                EXPECT_EQ(it->chunk_position, videos[target - size_t(it - from)] + 4);
        }
        EXPECT_EQ(player.get_state(), PlayState::Paused);
        player.set_speed(1);
    }
}

// A speed change between steps does not make a step show more than one picture, and play

// afterwards runs at the new speed.
TEST_F(PlayerModes, SpeedChangeDuringSteps) {
    ASSERT_TRUE(player.play(PlayState::StepForward));
    ASSERT_TRUE(log.wait_count(1));
    for (int32_t speed : {2, 4, -2, -4, 1}) {
        SCOPED_TRACE(::testing::Message() << "speed " << speed);
        player.set_speed(speed);
        const size_t before = log.size();
        ASSERT_TRUE(player.play(PlayState::StepForward));
        ASSERT_TRUE(log.wait_count(before + 1));
        settle();
        EXPECT_EQ(log.size(), before + 1);
        EXPECT_EQ(player.get_state(), PlayState::StepForward);
        const auto pics = log.get();
        EXPECT_GT(pics.back().chunk_position, pics[pics.size() - 2].chunk_position);
    }
    player.set_speed(4);
    const size_t before = log.size();
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(before + 10));
    EXPECT_EQ(transform()->get_speed(), 4);
}

// Sound comes back after forward play was left by pause, a step or a seek. (A speed change back

// to normal, which resumes with the next audio chunk, is covered with a longer record in the

// A change of the channel mask restarts a running mode in that mode; a paused player (after

// pause or a step) stays paused instead of racing through the record unpaced.
TEST_F(PlayerModes, ChannelMaskChangeKeepsAPausedPlayerPaused) {
    for (PlayState paused_by : {PlayState::Paused, PlayState::StepForward, PlayState::StepBackward}) {
        SCOPED_TRACE(::testing::Message() << "paused by " << paused_by);
        ASSERT_NO_FATAL_FAILURE(show_first_then_pause_by(paused_by));
        const size_t before = log.size();
        player.set_channel_mask(0xFFFF);
        settle();
        EXPECT_EQ(player.get_state(), paused_by);
        EXPECT_EQ(log.size(), before);
    }
    // A running mode is restarted in the same mode.
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(log.size() + 2));
    player.set_channel_mask(0xFFFF);
    EXPECT_EQ(player.get_state(), PlayState::Forward);
    ASSERT_TRUE(log.wait_count(log.size() + 2));
}

// A seek while paused (after pause or a step) shows the picture at the new position and stays

// paused, as after first or last; it does not race through the rest of the record unpaced.
TEST_F(PlayerModes, SeekWhilePausedShowsOnePictureThere) {
    const auto& infos = report.info_positions;
    for (PlayState paused_by : {PlayState::Paused, PlayState::StepForward, PlayState::StepBackward}) {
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
    ASSERT_TRUE(player.play(PlayState::Forward));
    ASSERT_TRUE(log.wait_count(before + 1));
    EXPECT_EQ(log.get()[before].info_position, infos[3]);
}

// Leaving forward play for last, first or backward play silences the sound: the seconds of sound

// read ahead of the picture were otherwise still played (and drove the clock) while the last

}  // namespace
}  // namespace kov
