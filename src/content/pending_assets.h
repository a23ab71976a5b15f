#pragma once
// Generated assets made once at start-up, on a worker thread while the window opens.

#include "platform/core/assets.h"
#include "platform/core/platform.h"

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

// One batch of generated assets. start() begins making it on a worker thread (once; where
// the platform has no threads, the work waits for take());
// take() hands it over, waiting for the worker, or makes it on the calling thread when
// none was started (tests, tools) or the batch was already taken. The maker is held
// before the future: at exit the future (joining a worker still running) goes first,
// so the worker never reads what its maker owns after it is freed.
template <class Batch>
class PendingAssets {
public:
    explicit PendingAssets(std::function<Batch()> make) : make_(std::move(make)) {}

    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_.valid()) pending_ = platform::startWork(make_);
    }

    Batch take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.valid() ? pending_.get() : make_();
    }

private:
    std::function<Batch()> make_;
    std::mutex mutex_;
    std::future<Batch> pending_;
};

// Named assets made by a list of named makers (pictures, sounds): the batch keeps its own
// copy of the list, so making it touches no table and can run on a worker thread.
template <class Asset>
class GeneratedAssets {
public:
    using Maker = std::pair<std::string, std::function<std::shared_ptr<Asset>()>>;
    using Named = std::vector<std::pair<std::string, std::shared_ptr<Asset>>>;

    explicit GeneratedAssets(std::vector<Maker> makers)
        : names_(namesOf(makers)), pending_([makers = std::move(makers)] {
              Named out;
              for (auto& [name, make] : makers) out.emplace_back(name, make());
              return out;
          }) {}

    // Starts the worker, unless the assets are already in place.
    void start() {
        if (!Assets::find<Asset>(names_.front())) pending_.start();
    }

    // Puts every asset not yet in place with put(name, asset) (waiting for the worker when
    // one was started) and returns every name, in the list's order.
    template <class Put>
    const std::vector<std::string>& registerAll(Put put) {
        bool missing = false;
        for (const std::string& n : names_) missing = missing || !Assets::find<Asset>(n);
        if (!missing) return names_;
        for (auto& [name, asset] : pending_.take())
            if (!Assets::find<Asset>(name)) put(name, std::move(asset));
        return names_;
    }

private:
    static std::vector<std::string> namesOf(const std::vector<Maker>& makers) {
        std::vector<std::string> names;
        for (const auto& m : makers) names.push_back(m.first);
        return names;
    }

    std::vector<std::string> names_;
    PendingAssets<Named> pending_;
};

}  // namespace kestrel
