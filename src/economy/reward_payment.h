#pragma once
// What happens to the pending-reward flags once a rewarded advertisement has
// earned its reward, or could not be shown. Both steps belong to AdsManager (its
// CompleteMethod and the second branch of ShowRewardedVideo); they live here as
// plain functions because they need nothing of the controller but the store,
// the wallet's class-wide grants and two links to other screens, so a reward that
// lands while the scene that asked for it is gone still pays.
//
// The flags are 32-bit ints in the PrefStore, 1 = pending, paid in this order:
//   "GiveDiamond"      +1 "diamond"
//   "WatchaddCoin"     +1000 "score"
//   "TransferMissiles" +1 "Missiles"
//   "GiveBullets"      +500 "Bullets"
//   "SkipLevel"        the running level is completed

#include <functional>
#include <string>

namespace kestrel::economy {

// Links to screens outside this folder, set by those screens' registration.
struct RewardLinks {
    // GameManager.instance.LevelComplete() on the running gameplay scene; false
    // when no game manager is alive (then only the flag is cleared).
    static inline std::function<bool()> completeRunningLevel;
    // MainMenuUI.instance.adnotavailable(); false when no main menu is running.
    static inline std::function<bool()> showAdNotAvailable;
    // The gameplay screens' "no advertisement" notice; false when no game manager is alive.
    static inline std::function<bool()> showAdNotAvailableInFlight;
    // A notice of what a watched advertisement paid ("+1000 coins"): the gameplay
    // screens' first, else the main menu's; each false when its screen is not running.
    static inline std::function<bool(const std::string&)> showRewardPaidInFlight;
    static inline std::function<bool(const std::string&)> showRewardPaid;
};

// Logs "PlayerRewarded", then pays and clears every flag that holds 1, in order, and
// shows the player what was paid ("+1000 coins, +500 bullets").
void payPendingRewards();

// Clears "GiveDiamond", "WatchaddCoin", "GiveBullets" and "SkipLevel" (a pending
// "TransferMissiles" waits for the next reward), then tells the player: in flight
// the log line "AdsNotAvailable" and the gameplay screens' notice, elsewhere the
// main menu's notice.
void noRewardedAdAvailable();

}  // namespace kestrel::economy
