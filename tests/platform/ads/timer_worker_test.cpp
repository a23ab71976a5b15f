/*
 * Feeds a TimerWorker a clock by hand: tasks posted with due times run on the worker's thread as
 * advanceTo moves that clock on, and whatever is still waiting when the worker is destroyed is
 * dropped. The tasks write to locals of the test.
 */
#include "platform/ads/timer_worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

using namespace kestrel::ads;

namespace {

TEST(TimerWorker, RunsTasksOnItsThreadByDueTimeThenPostingOrderOnlyOnceTheClockReachesThem) {
    TimerWorker worker;
    std::mutex m;
    std::string order;
    bool offThread = true;
    auto task = [&](char c) {
        // The letter is copied because the parameter is gone once the outer lambda returns; the
        // locals, captured by reference, outlive the call.
        return [&, c] {
            std::lock_guard lock(m);
            order += c;
            offThread = offThread && std::this_thread::get_id() == worker.threadId();
        };
    };
    worker.post(300, task('c'));
    worker.post(100, task('a'));
    worker.post(100, task('b'));
    worker.post(500, task('d'));
    ASSERT_TRUE(worker.advanceTo(99));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(order, "");
    }
    ASSERT_TRUE(worker.advanceTo(300));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(order, "abc");  // all due by 300 have run when advanceTo returns
    }
    ASSERT_TRUE(worker.advanceTo(200));  // the clock never goes back
    EXPECT_EQ(worker.pending(), 1u);
    ASSERT_TRUE(worker.advanceTo(500));
    std::lock_guard lock(m);
    EXPECT_EQ(order, "abcd");
    EXPECT_TRUE(offThread);
}

TEST(TimerWorker, StopsPromptlyDroppingTasksThatAreNotDue) {
    bool ran = false;
    {
        TimerWorker worker;
        worker.post(1'000'000'000, [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

}  // namespace
