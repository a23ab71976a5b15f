#pragma once
// The engine services the wallet and the reward payment reach: the player's
// store and the network's reachability. (The advertising service is the engine's own interface,
// ads::AdService, which tests replace; the shop's widgets are the components
// the wallet's objects carry.)
//
// The folder's seam (platform/core/seam.h): economy_engine_adapter.cpp binds it
// to the engine's store and registerEconomyComponents() installs that; tests
// install a fake or use the engine's memory-only store.

#include "platform/core/seam.h"

#include <string>
#include <unordered_map>

namespace kestrel {

class EconomyPlatform : public Seam<EconomyPlatform> {
public:
    virtual ~EconomyPlatform() = default;

    // The player's store: a key never written reads as 0.
    virtual int getInt(const std::string& key) {
        auto it = memoryInts_.find(key);
        return it == memoryInts_.end() ? 0 : it->second;
    }
    virtual void setInt(const std::string& key, int value) { memoryInts_[key] = value; }
    // Whether the device has a network now (advertisements load only with one).
    virtual bool networkReachable() { return true; }

private:
    std::unordered_map<std::string, int> memoryInts_;
};

// Binds the seam to the engine's store (and tells the store which wallet keys it
// keeps as whole numbers and logs); registerEconomyComponents() calls it.
void installEconomyEngineAdapter();

}  // namespace kestrel
