// The read thread's read-ahead is bounded in bytes as well as in samples: pictures at the
// recorder's 1280 x 1024 bitrate would otherwise heap up tens of MiB ahead of the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/client_site.h"
#include "engine/media_source.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"
#include "tools/synth/record_synth.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

TEST(ReadAhead, LargePicturesAreBoundedInBytes) {
    use_virtual_sound_device(true);
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 8;
    o.width = 1280;
    o.height = 1024;
    o.audio = false;
    o.detail = kRecorderDetail;
    SynthReport report;
    const std::string path = test::make_record(dir, o, &report);
    ASSERT_FALSE(path.empty());
    test::PictureLog log;
    CClientSite player;
    OpenParams p;
    p.path = path;
    ASSERT_TRUE(player.open(&p, &test::PictureLog::callback, &log, false));
    ASSERT_TRUE(player.play(PlayState::Forward));  // paced: the reader runs far ahead of the pictures shown
    ASSERT_TRUE(log.wait_count(1));
    int64_t most = 0;
    int32_t longest = 0;
    for (int i = 0; i < 30; ++i) {
        most = std::max(most, player.transform()->get_queued_bytes());
        longest = std::max(longest, player.transform()->get_queue_length());
        std::this_thread::sleep_for(50ms);
    }
    player.close(true);
    // The record holds far more than the bound; one sample may pass it.
    EXPECT_GT(longest, 10);
    EXPECT_LE(most, c_mirn_eye_media_source::kMaxQueuedBytes + (int64_t(1) << 20));
}

}  // namespace
}  // namespace kov
