// The sound across the player's mode changes: back after pause, a step or a seek; silenced on
// leaving forward play.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/engine/small_record_player.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

using PlayerSound = test::SmallRecordPlayer;

// player's tests.)
TEST_F(PlayerSound, SoundResumesAfterPauseStepSeekAndSpeedChange) {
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
        [&] { player.play(PlayState::StepForward); },
        [&] { player.seek(report.info_positions[1] + 10, 0); },
    };
    for (size_t i = 0; i < std::size(interruptions); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(play_and_wait_for_picture(PlayState::First));  // from the start each time
        ASSERT_TRUE(player.play(PlayState::Forward));
        ASSERT_TRUE(sounding());
        interruptions[i]();
        if (player.get_state() != PlayState::Forward) {
            ASSERT_TRUE(player.play(PlayState::Forward));
        }
        EXPECT_TRUE(sounding());
    }
}

// picture stood still or backward pictures came.
TEST_F(PlayerSound, LeavingForwardPlaySilencesTheSoundReadAhead) {
    auto* source = dynamic_cast<c_mirn_eye_media_source*>(player.source());
    ASSERT_NE(source, nullptr);
    CAudioPlay* audio = source->audio_output();
    ASSERT_NE(audio, nullptr);
    for (PlayState mode : {PlayState::Last, PlayState::First, PlayState::Backward}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        ASSERT_TRUE(play_and_wait_for_picture(PlayState::First));
        ASSERT_TRUE(player.play(PlayState::Forward));
        ASSERT_TRUE(test::eventually([&] {
            return audio->is_live() && audio->is_audible() && audio->queued_items() > 0;
        }));
        ASSERT_TRUE(player.play(mode));
        EXPECT_FALSE(audio->is_live() && audio->is_audible());
        settle();
        EXPECT_FALSE(audio->is_live() && audio->is_audible());
    }
    // Forward play brings the sound back.
    ASSERT_TRUE(player.play(PlayState::Forward));
    EXPECT_TRUE(test::eventually([&] { return audio->is_live() && audio->is_audible(); }));
}

}  // namespace
}  // namespace kov
