#pragma once
// The wallet: coins ("score"), diamonds ("diamond"), bullets ("Bullets") and
// missiles ("Missiles"), all 32-bit ints in the PrefStore.
//
// DeductionMoney sells diamonds, bullets and missiles for coins on three
// purchase panels, grants fixed amounts for watched advertisements, and turns
// the watch buttons into pending-reward flags plus a request for a rewarded
// advertisement. Nothing is cached between calls: every operation reads the
// store first, so the weapons, the counters and the reward payment may change
// the same keys in between.
//
// Grants must also work where no wallet object is alive (a reward that arrives
// in a scene without a shop, or after the shop's scene was unloaded). The
// class-wide Grant* functions do that through the store alone; the operations
// on an object call them and keep the object's two cached balances.

#include "platform/core/core.h"

#include <cstdint>
#include <string>

namespace kestrel {

class DeductionMoney : public Component {
public:
    // The most recently started wallet; null once its object is gone.
    static inline Ref<DeductionMoney> instance;

    // Which purchase panel is open: what DeductCoin sells. They follow the panels every
    // frame, at most one set; with no panel linked (a wallet without a shop) they are set
    // by hand.
    bool isDiamond = false;
    bool isBullets = false;
    bool isMissiles = false;
    Ref<SceneObject> DiamondsPanel;
    Ref<SceneObject> BulletssPanel;
    Ref<SceneObject> MissilesPanel;

    void start() override;
    void update() override;

    // Buys with `value` coins (1000, 2000 or 4000) one offer of the open panel, if the
    // coins cover it; any other value buys nothing.
    void DeductCoin(int value);
    void GiveDiamond(int value1);
    void GiveCoin();
    void TransferMissiles(int value);
    void GiveBullets(int value2);

    // Each sets its pending-reward flag and asks for a rewarded advertisement.
    void WatchAddforDiamond();
    void WatchAddforCoin();
    void WatchAddforMissiles();
    void WatchAddforBullets();
    // Asks for a rewarded advertisement for flags some other screen has set.
    void Ads();

    // The grants without a wallet object: store only. Each returns the new balance.
    // Sums saturate at the int range instead of wrapping to a negative balance.
    static int32_t GrantDiamond(int value1);
    static int32_t GrantCoin();
    static int32_t GrantMissiles(int value);
    static int32_t GrantBullets(int value2);

    // The balances this object wrote last (tests and the developer overlay).
    int32_t lastDiamond() const { return diamond; }
    int32_t lastBullets() const { return Bullets; }

private:
    int32_t diamond = 0;
    int32_t Bullets = 0;
    int32_t coin = 0;
};

// On a buy button: the button answers (and looks available) only while the stored
// coins cover `price`. Short of coins it reads as out of reach at a glance: the button
// goes grey, its label dims and says "Not enough coins" under the price.
class CoinPrice : public Component {
public:
    static constexpr Color kShortButton{0.27f, 0.29f, 0.32f, 1};  // flat grey, whatever the button's colour
    static constexpr Color kShortLabel{1, 0.62f, 0.55f, 0.85f};
    static constexpr const char* kShortLine = "Not enough coins";

    int price = 0;
    void update() override;
    // After the button's own tint for this frame.
    void lateUpdate() override;

private:
    bool shown_ = false;  // the short look is on
    std::string labelText_;  // the label as the content gave it
    Color buttonColour_;     // the button's own colour
};

}  // namespace kestrel
