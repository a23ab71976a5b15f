#pragma once
// Hands work from any thread to the frame thread. Any thread posts; the frame
// thread drains once per frame (as a subsystem, in beginFrame), and every posted
// function runs there, in posting order, outside the queue's lock — so a function
// may post again; what it posts runs at the next drain, never in the same one,
// which keeps one drain bounded.

#include "platform/core/engine.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrel::ads {

class MainThreadQueue : public Subsystem {
public:
    // The constructing thread is the one that drains.
    MainThreadQueue();

    // Thread-safe.
    void post(std::function<void()> fn);

    // Frame thread only. Runs what was posted before the call; returns how many ran.
    size_t drain();

    void beginFrame() override { drain(); }

    // Thread-safe.
    size_t pending() const;
    // The thread of the latest post (tests use it to see that work crossed threads).
    std::thread::id lastPosterThread() const;
    std::thread::id drainThread() const { return owner_; }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> items_;
    std::thread::id lastPoster_;
    std::thread::id owner_;
};

}  // namespace kestrel::ads
