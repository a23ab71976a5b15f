#include "economy/deduction_money.h"

#include "economy/ads_manager.h"
#include "economy/reward_payment.h"
#include "platform/store/pref_store.h"

#include <algorithm>
#include <limits>

namespace kestrel {

namespace {

// Reads, adds and writes back at once. Grants have no upper bound of their own;
// the sum only stops at the int range, where wrapping would turn a large
// balance negative (and the coin clamp would then wipe it).
int32_t addToStored(const char* key, int64_t amount) {
    int64_t sum = static_cast<int64_t>(PrefStore::GetInt(key)) + amount;
    sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    PrefStore::SetInt(key, static_cast<int32_t>(sum));
    return static_cast<int32_t>(sum);
}

bool panelOpen(const Ref<SceneObject>& panel) {
    SceneObject* o = panel.get();
    return o && o->activeInHierarchy();
}

void showRewardedVideo() {
    if (AdsManager* ads = AdsManager::instance.get()) {
        ads->ShowRewardedVideo();
        return;
    }
    // No controller was made by the first scene: nothing can be shown, so the
    // request ends as one that found no advertisement.
    Log::error("No advertising controller: rewarded ad not shown.");
    economy::noRewardedAdAvailable();
}

}  // namespace

int32_t DeductionMoney::GrantDiamond(int value1) { return addToStored("diamond", value1); }
int32_t DeductionMoney::GrantCoin() { return addToStored("score", 1000); }
int32_t DeductionMoney::GrantMissiles(int value) { return addToStored("Missiles", value); }
int32_t DeductionMoney::GrantBullets(int value2) { return addToStored("Bullets", value2); }

void DeductionMoney::start() { instance = this; }

void DeductionMoney::update() {
    // One branch per frame: a flag set while one panel was open stays set while
    // another opens, until a frame in which none is open clears all three.
    if (panelOpen(DiamondsPanel)) isDiamond = true;
    else if (panelOpen(BulletssPanel)) isBullets = true;
    else if (panelOpen(MissilesPanel)) isMissiles = true;
    else isDiamond = isBullets = isMissiles = false;

    if (PrefStore::GetInt("score") <= 0) PrefStore::SetInt("score", 0);
}

void DeductionMoney::DeductCoin(int value) {
    coin = PrefStore::GetInt("score");
    // Each test reads the stored balance, which this call has not changed yet;
    // the prices add up in `coin`, written once at the end. Two panel flags at
    // once therefore buy twice on one balance (the next frame clamps at 0).
    auto affordable = [](int price) { return PrefStore::GetInt("score") >= price; };
    if (isDiamond) {
        if (value == 4000 && affordable(4000)) {
            Log::info("Diamond aagye");
            coin -= 4000;
            GiveDiamond(5);
        } else if (value == 2000 && affordable(2000)) {
            coin -= 2000;
            GiveDiamond(2);
        } else if (value == 1000 && affordable(1000)) {
            coin -= 1000;
            GiveDiamond(1);
        }
    }
    if (isBullets) {
        if (value == 4000 && affordable(4000)) {
            coin -= 4000;
            GiveBullets(1500);
        } else if (value == 2000 && affordable(2000)) {
            coin -= 2000;
            GiveBullets(1000);
        } else if (value == 1000 && affordable(1000)) {
            coin -= 1000;
            GiveBullets(500);
        }
    }
    if (isMissiles) {
        if (value == 4000 && affordable(4000)) {
            coin -= 4000;
            TransferMissiles(3);
        } else if (value == 2000 && affordable(2000)) {
            coin -= 2000;
            TransferMissiles(2);
        } else if (value == 1000 && affordable(1000)) {
            coin -= 1000;
            TransferMissiles(1);
        }
    }
    PrefStore::SetInt("score", coin);
}

void DeductionMoney::GiveDiamond(int value1) { diamond = GrantDiamond(value1); }
void DeductionMoney::GiveCoin() { GrantCoin(); }
void DeductionMoney::TransferMissiles(int value) { GrantMissiles(value); }
void DeductionMoney::GiveBullets(int value2) { Bullets = GrantBullets(value2); }

void DeductionMoney::WatchAddforDiamond() {
    Log::info("DiamondsGive");
    PrefStore::SetInt("GiveDiamond", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforCoin() {
    Log::info("CoinsGive");
    PrefStore::SetInt("WatchaddCoin", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforMissiles() {
    Log::info("MissilesGive");
    PrefStore::SetInt("TransferMissiles", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforBullets() {
    Log::info("BulletsGive");
    PrefStore::SetInt("GiveBullets", 1);
    showRewardedVideo();
}

void DeductionMoney::Ads() { showRewardedVideo(); }

}  // namespace kestrel
