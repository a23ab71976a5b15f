// The economy's seam bound to the engine's store.
#include "economy/economy_platform.h"
#include "platform/app/services.h"
#include "platform/store/pref_store.h"

namespace kestrel {

namespace {

class EngineEconomyPlatform final : public EconomyPlatform {
public:
    int getInt(const std::string& key) override { return PrefStore::GetInt(key); }
    void setInt(const std::string& key, int value) override { PrefStore::SetInt(key, value); }
    bool networkReachable() override {
        return AppServices::internetReachability() != NetworkReachability::NotReachable;
    }
};

}  // namespace

void installEconomyEngineAdapter() {
    static EngineEconomyPlatform platform;
    EconomyPlatform::install(&platform);
    // Every change of the coin balance is in the log, as it reaches the file.
    PrefStore::logCommitsOf("score");
    // The wallet's balances are ints: one stored as another type is told, not zeroed.
    for (const char* key : {"score", "diamond", "Bullets", "Missiles"}) PrefStore::keepsType(key, PrefType::Int);
}

}  // namespace kestrel
