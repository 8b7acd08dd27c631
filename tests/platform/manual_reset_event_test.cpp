#include "platform/manual_reset_event.h"
#include "platform/ms_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/hang_limit.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSetUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(event.wait_for(10ms));

    event.set();
    EXPECT_TRUE(event.is_set());
    // Manual reset: every wait passes, not just the first.
    EXPECT_TRUE(event.wait_for(0ms));
    EXPECT_TRUE(event.wait_for(0ms));
    event.wait();

    event.reset();
    EXPECT_FALSE(event.is_set());
    EXPECT_FALSE(event.wait_for(10ms));

    ManualResetEvent initially_set(true);
    EXPECT_TRUE(initially_set.wait_for(0ms));
}

TEST(ManualResetEvent, SetFromAnotherThreadWakesEveryWaiter) {
    ManualResetEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.wait();
            ++woken;
        });
    std::this_thread::sleep_for(20ms);
    // The pause gives the waiters time to block. On a slow machine the check still holds, since no
    // thread can get past wait before set.
    EXPECT_EQ(woken.load(), 0);
    event.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(ManualResetEvent, TimedWaitReturnsTrueWhenSetMeanwhile) {
    ManualResetEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.set();
    });
    EXPECT_TRUE(event.wait_for(test::kHangLimit));
    setter.join();
}

TEST(MsClock, AdvancesAtLeastTheTimeSlept) {
    const uint32_t t0 = time_get_time();
    std::this_thread::sleep_for(20ms);
    const uint32_t t1 = time_get_time();
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    EXPECT_GE(static_cast<uint32_t>(t1 - t0), 20u);
}

}  // namespace
}  // namespace kov
