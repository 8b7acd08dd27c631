// A long seeded random sequence of player operations: every operation must return (a generous
// bound: "did not hang") and nothing may crash; the sanitizer builds check the threads as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/client_site.h"
#include "platform/sound_buffer.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using Clock_ = std::chrono::steady_clock;

std::atomic<long> g_pictures{0};
void count_picture(const FrameInfo& f, void*) {
    // Touch the planes as a renderer would: they must be valid during the call.
    if (f.planes && f.planes[0] && f.width > 0) {
        volatile uint8_t first = f.planes[0][0];
        volatile uint8_t last = f.planes[0][size_t(f.luma_stride) * (f.height - 1) + f.width - 1];
        (void)first;
        (void)last;
    }
    ++g_pictures;
}

// Aborts the process when one operation runs far past the bound, so that a hang fails the run
// with the operation's name instead of stalling it.
class Watchdog {
public:
    Watchdog() : thread_([this] { run(); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void begin(const char* what, int index) {
        what_ = what;
        index_ = index;
        started_ = Clock_::now().time_since_epoch().count();
    }
    void end() { started_ = 0; }

private:
    void run() {
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto s = started_.load();
            if (s && Clock_::now().time_since_epoch().count() - s >
                         std::chrono::duration_cast<Clock_::duration>(std::chrono::seconds(60)).count()) {
                std::fprintf(stderr, "player operation %d (%s) hangs\n", index_.load(), what_.load());
                std::abort();
            }
        }
    }
    std::atomic<bool> done_{false};
    std::atomic<const char*> what_{""};
    std::atomic<int> index_{0};
    std::atomic<Clock_::rep> started_{0};
    std::thread thread_;
};

TEST(PlayerStress, RandomOperationsAlwaysReturn) {
    use_virtual_sound_device(true);
    test::TempDir dir;
    SynthOptions o;
    o.seconds = 8;
    o.fps = 10;
    SynthReport report;
    const std::string path = test::make_record(dir, o, &report);
    ASSERT_FALSE(path.empty());

    std::mt19937 rng(20261220);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int32_t speeds[] = {-4, -2, 1, 2, 4};
    const char* names[] = {"play 3", "play 4", "play 5", "play 6", "step forward", "step back",
                           "pause", "seek", "speed", "state0", "volume", "audio sync",
                           "close and reopen", "reopen", "queries", "positions"};
    const int kOps = 1200;
    const auto bound = std::chrono::seconds(5);
    Watchdog watchdog;
    CClientSite player;
    auto open = [&] {
        OpenParams p;
        p.path = path;
        return player.open(&p, &count_picture, nullptr, false);
    };
    ASSERT_TRUE(open());
    int slow = 0;
    for (int i = 0; i < kOps; ++i) {
        const int op = pick(100) < 4 ? 12 + pick(4) : pick(12);
        watchdog.begin(names[op], i);
        const auto t0 = Clock_::now();
        switch (op) {
        case 0: player.play(PlayState::Forward); break;
        case 1: player.play(PlayState::Backward); break;
        case 2: player.play(PlayState::Last); break;
        case 3: player.play(PlayState::First); break;
        case 4: player.play(PlayState::StepForward); break;
        case 5: player.play(PlayState::StepBackward); break;
        case 6: player.pause(); break;
        case 7: {
            const int64_t size = report.file_size;
            const int64_t at = pick(10) == 0 ? -1 : int64_t(rng() % uint64_t(size + 4096));
            player.seek(at, 0);
            break;
        }
        case 8: player.set_speed(speeds[pick(5)]); break;
        case 9: player.set_state(PlayState::Idle); break;
        case 10: player.set_volume(-pick(3000)); break;
        case 11: player.set_audio_sync(pick(2)); break;
        case 12: player.close(true); EXPECT_TRUE(open()); break;
        case 13: EXPECT_TRUE(open()); break;  // closes the file, keeps nothing of it
        case 14:
            (void)player.get_current_frame_position();
            (void)player.get_current_time();
            (void)player.get_current_info_position();
            (void)player.get_reader_status();
            break;
        case 15: EXPECT_EQ(player.list_positions(3).size(), report.info_positions.size()); break;
        }
        const auto took = Clock_::now() - t0;
        watchdog.end();
        if (took > bound) {
            ++slow;
            ADD_FAILURE() << "operation " << i << " (" << names[op] << ") did not return within "
                          << "the bound";
        }
        // Mostly quick succession; now and then long enough for pictures to come.
        std::this_thread::sleep_for(std::chrono::microseconds(pick(20) ? pick(4000) : 60000));
    }
    EXPECT_EQ(slow, 0);
    // After all that the player still plays: the first picture of a fresh open.
    ASSERT_TRUE(open());
    const long before = g_pictures.load();
    ASSERT_TRUE(player.play(PlayState::First));
    const auto until = Clock_::now() + std::chrono::seconds(30);
    while (g_pictures.load() == before && Clock_::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(g_pictures.load(), before);
    EXPECT_EQ(player.get_state(), PlayState::First);
    player.close(true);
}

}  // namespace
}  // namespace kov
