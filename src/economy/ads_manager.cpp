#include "economy/ads_manager.h"

#include "gameplay/gameplay_platform.h"

namespace kestrel {

void AdsManager::awake() {
    if (instance && instance.get() != this) {
        destroy(&object());
        return;
    }
    instance = this;
    object().keepAcrossLoads();
}

void AdsManager::ShowInterstitial() { Log::error("Interstitial ad is not ready yet."); }

void AdsManager::ShowRewardedVideo() {
    GameplayPlatform& platform = GameplayPlatform::get();
    for (const char* flag : {"GiveDiamond", "WatchaddCoin", "GiveBullets", "SkipLevel"}) platform.setInt(flag, 0);
    if (Engine::current().scenes().activeScene() == "GamePlay") Log::info("AdsNotAvailable");
}

void registerAdsManager() {
    ComponentRegistry::add<AdsManager>("AdsManager")
        .op("ShowInterstitial", &AdsManager::ShowInterstitial)
        .op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
}

}  // namespace kestrel
