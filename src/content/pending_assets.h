#pragma once
// Generated assets made once at start-up, on a worker thread while the window opens.

#include <future>
#include <mutex>

namespace kestrel {

// One batch of generated assets. start() begins making it on a worker thread (once);
// take() hands it over, waiting for the worker, or makes it on the calling thread when
// none was started (tests, tools) or the batch was already taken.
template <class Batch>
class PendingAssets {
public:
    explicit PendingAssets(Batch (*make)()) : make_(make) {}

    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_.valid()) pending_ = std::async(std::launch::async, make_);
    }

    Batch take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.valid() ? pending_.get() : make_();
    }

private:
    Batch (*make_)();
    std::mutex mutex_;
    std::future<Batch> pending_;
};

}  // namespace kestrel
