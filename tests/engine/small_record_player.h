#pragma once
// A player on one small synthesized record, for the tests of the player's mode changes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/client_site.h"
#include "engine/media_transform.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov::test {

using namespace std::chrono_literals;

// A player on one small record (5 seconds at 10 frames per second, with sound).
struct SmallRecordPlayer : ::testing::Test {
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
    // Starts `mode` and waits for the picture it shows. The count is taken before the call: the
    // picture may be logged before play() returns, and a one-picture mode shows no second one.
    bool play_and_wait_for_picture(PlayState mode) {
        const size_t before = log.size();
        return player.play(mode) && log.wait_count(before + 1);
    }
    // Shows the first picture, then pauses the player by `how`: 1 pause, 7 or 8 a step.
    void show_first_then_pause_by(PlayState how) {
        ASSERT_TRUE(play_and_wait_for_picture(PlayState::First));
        if (how == PlayState::Paused) {
            player.pause();
        } else {
            ASSERT_TRUE(play_and_wait_for_picture(how));
        }
        settle();
    }

    test::TempDir dir;
    SynthReport report;
    std::string path;
    test::PictureLog log;
    CClientSite player;
};

}  // namespace kov::test
