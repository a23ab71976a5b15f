#include "platform/store/store_frame_counter.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/store/pref_store.h"

#include <algorithm>
#include <fmt/format.h>

namespace kestrel {

void StoreFrameCounter::update() {
    PrefStore& s = PrefStore::get();
    // Nothing pending at the top of a frame means last frame's commit went through.
    if (logCommits && !s.pending()) {
        Log::info(fmt::format("store committed {}", s.getInt(key)));
        Log::flush();  // on disk before this frame's commit, which the kill loop may cut short
    }
    const int32_t n = s.getInt(key) + 1;
    s.setInt(key, n);
    for (int i = 0, m = std::clamp(mirrors, 0, 1000); i < m; ++i) s.setInt(fmt::format("{}.{}", key, i), n);
}

void registerStoreComponents() {
    ComponentRegistry::add<StoreFrameCounter>("StoreFrameCounter")
        .field("key", &StoreFrameCounter::key)
        .field("mirrors", &StoreFrameCounter::mirrors)
        .field("logCommits", &StoreFrameCounter::logCommits);
}

}  // namespace kestrel
