/*
 * Settles the reward flags in the store, either by paying them or by dropping them.
 * payPendingRewards() walks a table that pairs each wallet flag with the function that pays it,
 * then handles the level skip, which pays nothing into the wallet. Other screens are reached
 * through RewardLinks, where each link is tested before its call because calling an empty
 * std::function throws.
 */
#include "economy/reward_payment.h"

#include "economy/deduction_money.h"
#include "economy/economy_platform.h"

namespace kestrel::economy {

namespace {

// A wallet grant goes through the live wallet when there is one, so its cached
// balances follow; otherwise straight to the store.
void payDiamond() {
    if (DeductionMoney* w = DeductionMoney::instance.get()) w->GiveDiamond(1);
    else DeductionMoney::GrantDiamond(1);
}
// No amount is passed here, so the "+1000 coins" notice has to agree with what GiveCoin() and
// GrantCoin() pay.
void payCoin() {
    if (DeductionMoney* w = DeductionMoney::instance.get()) w->GiveCoin();
    else DeductionMoney::GrantCoin();
}
void payMissiles() {
    if (DeductionMoney* w = DeductionMoney::instance.get()) w->TransferMissiles(1);
    else DeductionMoney::GrantMissiles(1);
}
void payBullets() {
    if (DeductionMoney* w = DeductionMoney::instance.get()) w->GiveBullets(500);
    else DeductionMoney::GrantBullets(500);
}

// Exactly 1 counts as pending; a flag holding 2 would be neither paid nor cleared by
// payPendingRewards().
bool pending(const char* flag) { return EconomyPlatform::get().getInt(flag) == 1; }

}  // namespace

void payPendingRewards() {
    Log::info("PlayerRewarded");
    struct WalletFlag {
        const char* key;
        const char* logText;
        void (*pay)();
        const char* paidText;
    };
    // Row order is both the order of payment and the order in the notice. paidText is only text,
    // so a new amount must be changed in the pay function too.
    static constexpr WalletFlag kWalletFlags[] = {
        {"GiveDiamond", "RewardedDiamond", payDiamond, "+1 diamond"},
        {"WatchaddCoin", "RewardedCoins", payCoin, "+1000 coins"},
        {"TransferMissiles", "RewardedMissiles", payMissiles, "+1 missile"},
        {"GiveBullets", "RewardedBullets", payBullets, "+500 bullets"},
    };
    std::string paid;
    for (const WalletFlag& f : kWalletFlags) {
        if (!pending(f.key)) continue;
        Log::info(f.logText);
        f.pay();
        EconomyPlatform::get().setInt(f.key, 0);
        paid += (paid.empty() ? "" : ", ") + std::string(f.paidText);
    }
    if (!paid.empty()) {
        // The main menu's notice is tried only if the in-flight link is unset or returns false.
        const bool shown = RewardLinks::showRewardPaidInFlight && RewardLinks::showRewardPaidInFlight(paid);
        if (!shown && RewardLinks::showRewardPaid) RewardLinks::showRewardPaid(paid);
    }
    // Cleared before the call: completing the level may load another scene or ask
    // for more advertisements, and the skip must not be paid twice.
    if (pending("SkipLevel")) {
        Log::info("RewardedLevelSkiped");
        EconomyPlatform::get().setInt("SkipLevel", 0);
        if (RewardLinks::completeRunningLevel) RewardLinks::completeRunningLevel();
    }
}

void noRewardedAdAvailable() {
    for (const char* flag : {"GiveDiamond", "WatchaddCoin", "GiveBullets", "SkipLevel"}) EconomyPlatform::get().setInt(flag, 0);
    Engine* engine = Engine::currentOrNull();
    const bool inFlight = RewardLinks::showAdNotAvailableInFlight && RewardLinks::showAdNotAvailableInFlight();
    // In the "GamePlay" scene the main menu's notice is held back even when the in-flight one was
    // not shown.
    if (inFlight || (engine && engine->scenes().activeScene() == "GamePlay")) {
        Log::info("AdsNotAvailable");
        return;
    }
    if (RewardLinks::showAdNotAvailable) RewardLinks::showAdNotAvailable();
}

}  // namespace kestrel::economy
