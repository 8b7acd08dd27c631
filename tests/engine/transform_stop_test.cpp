// stop() of the media transform, wherever its decode thread is when it comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <thread>

#include "engine/client_site.h"
#include "engine/media_transform.h"
#include "platform/sound_buffer.h"
#include "tests/engine/playback_harness.h"
#include "tests/engine/transform_fixture.h"
#include "tests/support/fixtures.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

// stop() must return however the decode thread is placed when it comes: here just as the thread
// runs out of samples and goes to sleep on the empty queue, or just as a step picture pauses it.
// Before the mend, a stop that set the wake-up events between the thread's check of the stop flag
// and its reset of the event left the thread asleep for good and stop() waiting for it.
TEST(TransformStop, AlwaysReturnsWhileTheThreadGoesIdle) {
    Clock clock{0};
    std::atomic<uint8_t> clock_started{0};
    std::atomic<int32_t> state{0};
    std::atomic<int> pictures{0};
    c_ruza_media_transform t;
    t.set_codec_factory([] { return std::make_unique<FakeCodec>(); });
    t.set_render_callback([](const FrameInfo&, void* ctx) { ++*static_cast<std::atomic<int>*>(ctx); },
                          &pictures);
    // Another thread takes the input lock over and over (as the read thread does with its
    // queue-length checks), which widens the gap between the check and the reset.
    std::atomic<bool> done_hammering{false};
    std::thread hammer([&] {
        while (!done_hammering.load()) (void)t.get_queue_length();
    });
    std::mt19937 rng(7);
    int hung = 0;
    const int kRounds = 3000;
    for (int i = 0; i < kRounds && hung == 0; ++i) {
        const bool step = i % 2 == 1;
        state = step ? 7 : 0;
        t.set_step(step, -1);
        t.set_run(true);
        t.start(&clock, &clock_started, &state, nullptr);
        const int before = pictures.load();
        t.push(sample(1000 + i, true));
        // Forward: right after the picture (the thread is on its way to sleep on the empty
        // queue), a varying little later. Step: around the time the picture is presented.
        if (!step)
            while (pictures.load() == before) std::this_thread::yield();
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::nanoseconds(rng() % (step ? 100000 : 3000));
        while (std::chrono::steady_clock::now() < until) {
        }
        auto done = std::async(std::launch::async, [&t] { t.stop(true); });
        if (done.wait_for(test::kHangLimit) != std::future_status::ready) {
            ++hung;
            // Wake the stuck thread so that the test can end: a sample sets the data event,
            // set_run the run event.
            t.push(sample(0, true));
            t.set_run(true);
            done.wait();
        }
    }
    done_hammering = true;
    hammer.join();
    EXPECT_EQ(hung, 0) << "stop() hung";
}

// The presenting time is taken across the millisecond clock's wrap-around: a picture presented
// just as the clock wrapped gave a budget of about 49 days before (the pacing then slept until
// paused).

}  // namespace
}  // namespace kov
