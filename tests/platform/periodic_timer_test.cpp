#include "platform/periodic_timer.h"
#include "platform/manual_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/hang_limit.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicTimer, TicksUntilStopped) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ManualResetEvent three;
    ASSERT_TRUE(timer.start(2, [&] {
        if (++ticks == 3) three.set();
    }));
    EXPECT_TRUE(timer.running());
    ASSERT_TRUE(three.wait_for(test::kHangLimit));
    timer.stop();
    EXPECT_FALSE(timer.running());
    const int after_stop = ticks.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), after_stop);
    timer.stop();  // idempotent
}

TEST(PeriodicTimer, RefusesBadStartsAndRestarts) {
    ManualResetEvent ticked;  // outlives the timer
    PeriodicTimer timer;
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(5, nullptr));
    ASSERT_TRUE(timer.start(1000, [] {}));
    EXPECT_FALSE(timer.start(1000, [] {}));
    timer.stop();

    ASSERT_TRUE(timer.start(1, [&] { ticked.set(); }));
    EXPECT_TRUE(ticked.wait_for(test::kHangLimit));
}

TEST(PeriodicTimer, StopDoesNotWaitForTheNextTick) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(60 * 60 * 1000, [&] { ++ticks; }));
    timer.stop();  // would hang for an hour if it slept out the period
    EXPECT_EQ(ticks.load(), 0);
}

TEST(PeriodicTimer, StopWaitsForARunningTick) {
    PeriodicTimer timer;
    ManualResetEvent in_tick;
    std::atomic<bool> tick_done{false};
    ASSERT_TRUE(timer.start(1, [&] {
        in_tick.set();
        std::this_thread::sleep_for(30ms);
        tick_done = true;
    }));
    ASSERT_TRUE(in_tick.wait_for(test::kHangLimit));
    timer.stop();
    EXPECT_TRUE(tick_done.load());
}

TEST(PeriodicTimer, StopFromItsOwnTickEndsTheTimer) {
    std::atomic<int> ticks{0};
    ManualResetEvent stopped;
    {
        PeriodicTimer timer;
        ASSERT_TRUE(timer.start(1, [&] {
            ++ticks;
            timer.stop();
            stopped.set();
        }));
        ASSERT_TRUE(stopped.wait_for(test::kHangLimit));
        EXPECT_FALSE(timer.running());
        std::this_thread::sleep_for(20ms);
    }  // the destructor waits for the tick that stopped the timer
    EXPECT_EQ(ticks.load(), 1);
}

TEST(PeriodicTimer, DestroyedByItsOwnTick) {
    auto done = std::make_shared<ManualResetEvent>();  // shared with the tick, which outlives us
    auto* timer = new PeriodicTimer;
    ASSERT_TRUE(timer->start(1, [done, timer] {
        delete timer;
        done->set();
    }));
    ASSERT_TRUE(done->wait_for(test::kHangLimit));
}

TEST(PeriodicTimer, RestartedFromItsOwnTick) {
    std::atomic<int> first{0}, second{0};
    ManualResetEvent restarted, second_ticked;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(1, [&] {
        if (++first > 1) return;
        timer.stop();
        EXPECT_TRUE(timer.start(1, [&] {
            if (++second == 1) second_ticked.set();
        }));
        restarted.set();
    }));
    ASSERT_TRUE(restarted.wait_for(test::kHangLimit));
    ASSERT_TRUE(second_ticked.wait_for(test::kHangLimit));
    EXPECT_TRUE(timer.running());
    timer.stop();
    EXPECT_EQ(first.load(), 1);
}

}  // namespace
}  // namespace kov
