#pragma once
// Where the economy's components receive the advertising service's reports.
//
// The service promises to call back on the frame thread, and the simulated one
// does. A real one may not: its SDK calls back on threads of its own, and the
// reward step writes the store and touches scene objects, which only the frame
// thread may do (nothing in the game is locked). So every callback the
// controller gives the service goes through wrap(): on the frame thread it runs
// at once, in the service's own drain, keeping the order the service gave; on any
// other thread it is queued and runs at the owner's next drain() (once per frame,
// from its update hook).
//
// The queue is shared with the wrapped callbacks only weakly: a report from
// another thread that comes after its component is gone finds no queue and is
// dropped. A report on the frame thread always runs; the callback itself must
// check (through its Ref) whether its component is still there.

#include "platform/ads/main_thread_queue.h"

#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace kestrel::economy {

class FrameThreadHandoff {
public:
    // The constructing thread is the frame thread.
    FrameThreadHandoff() : queue_(std::make_shared<ads::MainThreadQueue>()) {}

    bool onFrameThread() const { return std::this_thread::get_id() == queue_->drainThread(); }

    // Runs what other threads handed over since the last drain; returns how many ran.
    size_t drain() { return queue_->drain(); }
    size_t pending() const { return queue_->pending(); }

    template <class... Args>
    std::function<void(Args...)> wrap(std::function<void(Args...)> fn) const {
        std::weak_ptr<ads::MainThreadQueue> weak = queue_;
        std::thread::id frameThread = queue_->drainThread();
        return [weak, frameThread, fn = std::move(fn)](Args... args) {
            if (std::this_thread::get_id() == frameThread) {
                fn(args...);
                return;
            }
            auto queue = weak.lock();
            if (!queue) return;
            // Arguments are copied: the reporting thread's own may be gone by the drain.
            queue->post([fn, ... copies = std::decay_t<Args>(args)]() { fn(copies...); });
        };
    }

private:
    std::shared_ptr<ads::MainThreadQueue> queue_;
};

}  // namespace kestrel::economy
