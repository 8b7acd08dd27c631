#include "engine/multimedia_timer.h"
#include "platform/manual_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/hang_limit.h"

namespace kov {
namespace {

using namespace std::chrono_literals;

class CountingTimer : public CMultimediaTimer {
public:
    ~CountingTimer() override { stop(); }
    void on_timer() override {
        if (++ticks == 3) third.set();
    }
    std::atomic<int> ticks{0};
    ManualResetEvent third;
};

TEST(MultimediaTimer, StartStopAndTicks) {
    CountingTimer timer;
    EXPECT_FALSE(timer.is_running());
    EXPECT_TRUE(timer.stop());  // not running: succeeds at once
    EXPECT_FALSE(timer.start(0));
    ASSERT_TRUE(timer.start(2));
    EXPECT_TRUE(timer.is_running());
    EXPECT_NE(timer.timer_id(), 0u);
    EXPECT_FALSE(timer.start(2));  // already running
    ASSERT_TRUE(timer.third.wait_for(test::kHangLimit));
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.is_running());
    const int after = timer.ticks.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(timer.ticks.load(), after);

    ASSERT_TRUE(timer.start(2));  // restarts with a new identifier
    EXPECT_TRUE(timer.stop());
}

TEST(MultimediaTimer, EachTimerHasItsOwnIdentifier) {
    CountingTimer a, b;
    ASSERT_TRUE(a.start(1000));
    ASSERT_TRUE(b.start(1000));
    EXPECT_NE(a.timer_id(), b.timer_id());
}

// Like the player: on_timer reads members that the destructor tears down right after stop().
class OwnerTimer : public CMultimediaTimer {
public:
    explicit OwnerTimer(std::atomic<int>* violations) : violations_(violations), data_(new std::vector<int>(16, 1)) {}
    ~OwnerTimer() override {
        stop();
        // Set only after stop() has returned, so a tick that still comes finds the flag or the
        // released data and counts as a violation.
        gone_ = true;
        data_.reset();
    }
    void on_timer() override {
        if (gone_ || !data_) {
            ++*violations_;
            return;
        }
        (*data_)[ticks_++ % 16] += 1;
        ticked.set();
    }
    ManualResetEvent ticked;

private:
    // Owned by the test, so the count outlives the timer.
    std::atomic<int>* violations_;
    std::atomic<bool> gone_{false};
    std::unique_ptr<std::vector<int>> data_;
    int ticks_ = 0;
};

TEST(MultimediaTimer, NoOnTimerRunsOnceTheOwnerIsDestroyed) {
    std::atomic<int> violations{0};
    for (int i = 0; i < 30; ++i) {
        auto owner = std::make_unique<OwnerTimer>(&violations);
        ASSERT_TRUE(owner->start(1));
        ASSERT_TRUE(owner->ticked.wait_for(test::kHangLimit));
        owner.reset();
    }
    EXPECT_EQ(violations.load(), 0);
}

class SelfStoppingTimer : public CMultimediaTimer {
public:
    ~SelfStoppingTimer() override { stop(); }
    void on_timer() override {
        ++ticks;
        // Called from within the callback, so stop must not wait for that callback to finish, or
        // it would wait for itself. The result is stored before the event is set, so the test
        // reads the final value.
        stop_result = stop();
        stopped.set();
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> stop_result{false};
    ManualResetEvent stopped;
};

TEST(MultimediaTimer, OnTimerMayStopItsOwnTimer) {
    SelfStoppingTimer timer;
    ASSERT_TRUE(timer.start(1));
    ASSERT_TRUE(timer.stopped.wait_for(test::kHangLimit));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(timer.stop_result.load());
    EXPECT_FALSE(timer.is_running());
    EXPECT_EQ(timer.ticks.load(), 1);
}

}  // namespace
}  // namespace kov
