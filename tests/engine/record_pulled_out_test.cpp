// A record cut short or removed while it plays, as a card pulled out of its reader leaves it:
// no crash, no hang, and playback stops at the last picture that could be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "engine/client_site.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

struct PulledOut : ::testing::Test {
    void SetUp() override {
        use_virtual_sound_device(true);
        // Longer than the reader runs ahead of the pictures (280 samples), so that the cut
        // falls where the reader has not been yet.
        SynthOptions o;
        o.seconds = 20;
        path = test::make_record(dir, o, &report);
        OpenParams p;
        p.path = path;
        ASSERT_TRUE(player.open(&p, &test::PictureLog::callback, &log, false));
        player.set_speed(4);
        ASSERT_TRUE(player.play(3));
        ASSERT_TRUE(log.wait_count(1));
    }
    // Pause and close return (bounded: a hang fails instead of blocking the run).
    void expect_stops() {
        auto done = std::async(std::launch::async, [this] {
            player.pause();
            player.close(true);
        });
        EXPECT_EQ(done.wait_for(test::kHangLimit), std::future_status::ready);
    }
    test::TempDir dir;
    SynthReport report;
    std::string path;
    test::PictureLog log;
    CClientSite player;
};

TEST_F(PulledOut, ACutRecordStopsAtTheLastWholePicture) {
    // Inside the payload of picture 450 (15 s in), beyond what the reader has read ahead.
    const int64_t cut = report.video_positions[450] + 100;
    std::thread cutter([&] { EXPECT_EQ(truncate(path.c_str(), cut), 0); });
    cutter.join();
    const int64_t last = report.video_positions[449] + 4;
    ASSERT_TRUE(log.wait_until([&](const auto& p) { return p.back().chunk_position == last; }));
    std::this_thread::sleep_for(300ms);  // nothing after it comes
    const auto pictures = log.get();
    EXPECT_EQ(pictures.back().chunk_position, last);
    for (const auto& p : pictures) EXPECT_LT(p.chunk_position, cut);
    EXPECT_EQ(pictures.size(), 450u);
    expect_stops();
}

TEST_F(PulledOut, ARecordCutToNothingStopsWithWhatWasReadAhead) {
    std::thread cutter([&] { EXPECT_EQ(truncate(path.c_str(), 0), 0); });
    cutter.join();
    // What the reader held still plays; then nothing more comes.
    size_t seen = 0;
    while (log.wait_until([&](const auto& p) { return p.size() > seen; }, 1s)) seen = log.size();
    const auto pictures = log.get();
    EXPECT_LT(pictures.size(), report.video_positions.size());
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GT(pictures[i].chunk_position, pictures[i - 1].chunk_position);
    expect_stops();
}

TEST_F(PulledOut, ARemovedRecordPlaysOnToItsEnd) {
    // The open file keeps its data after the name goes.
    std::thread remover([&] { EXPECT_EQ(unlink(path.c_str()), 0); });
    remover.join();
    const int64_t last = report.video_positions.back() + 4;
    ASSERT_TRUE(log.wait_until([&](const auto& p) { return p.back().chunk_position == last; }, 20s));
    EXPECT_EQ(log.size(), report.video_positions.size());
    expect_stops();
    // And the player opens the next record as usual.
    SynthOptions o;
    o.seconds = 1;
    const std::string next = test::make_record(dir, o, "next.doz");
    OpenParams p;
    p.path = next;
    log.clear();
    ASSERT_TRUE(player.open(&p, &test::PictureLog::callback, &log, false));
    ASSERT_TRUE(player.play(6));
    EXPECT_TRUE(log.wait_count(1));
    player.close(true);
}

}  // namespace
}  // namespace kov
