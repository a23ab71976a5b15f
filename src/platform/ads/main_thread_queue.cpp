/*
 * Gathers functions under one mutex and runs them in batches on the constructing thread.
 */
#include "platform/ads/main_thread_queue.h"

#include <cassert>

namespace kestrel::ads {

MainThreadQueue::MainThreadQueue() : owner_(std::this_thread::get_id()) {}

void MainThreadQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(fn));
    lastPoster_ = std::this_thread::get_id();
}

size_t MainThreadQueue::drain() {
    assert(std::this_thread::get_id() == owner_ && "drained off the frame thread");
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap empties items_ and the lock ends before any function runs; a post() from inside
        // one would otherwise lock mutex_ twice on the same thread.
        batch.swap(items_);
    }
    for (auto& fn : batch)
        if (fn) fn();
    return batch.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::thread::id MainThreadQueue::lastPosterThread() const {
    std::lock_guard lock(mutex_);
    return lastPoster_;
}

}  // namespace kestrel::ads
