#include "platform/ads/main_thread_queue.h"

#include "support/test_world.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kestrel;
using namespace kestrel::ads;
using kestrel::test::TestWorld;

namespace {

TEST(MainThreadQueue, WorkPostedFromManyThreadsRunsOnlyInTheFrameDrainInPostingOrderPerThread) {
    TestWorld w;
    MainThreadQueue q;
    w.engine().addSubsystem(&q);
    const std::thread::id frameThread = std::this_thread::get_id();

    // Unguarded: only the drain may touch it. ThreadSanitizer flags any function
    // that ran on a poster thread.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                q.post([&, t, i] {
                    EXPECT_EQ(std::this_thread::get_id(), frameThread);
                    seen[t].push_back(i);
                });
        });
    for (auto& p : posters) p.join();
    EXPECT_NE(q.lastPosterThread(), frameThread);
    EXPECT_EQ(q.pending(), 2000u);
    for (const auto& s : seen) EXPECT_TRUE(s.empty());  // nothing runs until the frame drains

    w.step();
    EXPECT_EQ(q.pending(), 0u);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), 500u);
        for (int i = 0; i < 500; ++i) ASSERT_EQ(s[i], i);
    }
    w.engine().removeSubsystem(&q);
}

TEST(MainThreadQueue, WorkPostedDuringADrainWaitsForTheNextOne) {
    MainThreadQueue q;
    int ran = 0;
    std::function<void()> again = [&] {
        ++ran;
        q.post(again);  // would never end if one drain ran what it posted
    };
    q.post(again);
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(ran, 2);
}

}  // namespace
