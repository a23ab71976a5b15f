#include "economy/deduction_money.h"

#include "economy/ads_manager.h"
#include "economy/reward_payment.h"
#include "economy/wallet.h"
#include "economy/economy_platform.h"
#include "platform/ui/widgets.h"


namespace kestrel {

namespace {

// Reads, adds and writes back at once. Grants have no upper bound of their own;
// the sum only stops at the int range, where wrapping would turn a large
// balance negative (and the coin clamp would then wipe it).
int32_t addToStored(const char* key, int64_t amount) {
    const int32_t sum = math::addSaturating(EconomyPlatform::get().getInt(key), amount);
    EconomyPlatform::get().setInt(key, sum);
    return sum;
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
int32_t DeductionMoney::GrantCoin() { return economy::addCoins(1000); }
int32_t DeductionMoney::GrantMissiles(int value) { return economy::addStock("Missiles", value); }
int32_t DeductionMoney::GrantBullets(int value2) { return economy::addStock("Bullets", value2); }

void DeductionMoney::start() { instance = this; }

void DeductionMoney::update() {
    // The flags follow the panels: at most one is set, the one of the open panel.
    const bool any = DiamondsPanel || BulletssPanel || MissilesPanel;
    if (any) {
        isDiamond = panelOpen(DiamondsPanel);
        isBullets = !isDiamond && panelOpen(BulletssPanel);
        isMissiles = !isDiamond && !isBullets && panelOpen(MissilesPanel);
    }

    if (economy::coins() <= 0) economy::setCoins(0);
}

void DeductionMoney::DeductCoin(int value) {
    // One press buys one thing: what the one open panel sells (read now, not from a flag a
    // panel closed since left behind), at the price pressed, if the coins cover it.
    const bool any = DiamondsPanel || BulletssPanel || MissilesPanel;
    const bool diamonds = any ? panelOpen(DiamondsPanel) : isDiamond;
    const bool bullets = !diamonds && (any ? panelOpen(BulletssPanel) : isBullets);
    const bool missiles = !diamonds && !bullets && (any ? panelOpen(MissilesPanel) : isMissiles);
    struct Offer {
        int price, diamonds, bullets, missiles;
    };
    static constexpr Offer kOffers[] = {
        {4000, 5, 1500, 3},
        {2000, 2, 1000, 2},
        {1000, 1, 500, 1},
    };
    coin = economy::coins();
    for (const Offer& o : kOffers) {
        if (o.price != value || coin < o.price || !(diamonds || bullets || missiles)) continue;
        coin -= o.price;
        economy::setCoins(coin);
        if (diamonds) {
            if (o.price == 4000) Log::info("Diamond aagye");
            GiveDiamond(o.diamonds);
        } else if (bullets) {
            GiveBullets(o.bullets);
        } else {
            TransferMissiles(o.missiles);
        }
        return;
    }
}

void DeductionMoney::GiveDiamond(int value1) { diamond = GrantDiamond(value1); }
void DeductionMoney::GiveCoin() { GrantCoin(); }
void DeductionMoney::TransferMissiles(int value) { GrantMissiles(value); }
void DeductionMoney::GiveBullets(int value2) { Bullets = GrantBullets(value2); }

void DeductionMoney::WatchAddforDiamond() {
    Log::info("DiamondsGive");
    EconomyPlatform::get().setInt("GiveDiamond", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforCoin() {
    Log::info("CoinsGive");
    EconomyPlatform::get().setInt("WatchaddCoin", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforMissiles() {
    Log::info("MissilesGive");
    EconomyPlatform::get().setInt("TransferMissiles", 1);
    showRewardedVideo();
}

void DeductionMoney::WatchAddforBullets() {
    Log::info("BulletsGive");
    EconomyPlatform::get().setInt("GiveBullets", 1);
    showRewardedVideo();
}

void DeductionMoney::Ads() { showRewardedVideo(); }

void CoinPrice::update() {
    if (auto* b = getComponent<Button>()) b->interactable = economy::coins() >= price;
}

void CoinPrice::lateUpdate() {
    const bool shortOfCoins = economy::coins() < price;
    Text* label = nullptr;
    for (const auto& child : object().children())
        if ((label = child->getComponent<Text>())) break;
    Image* img = getComponent<Image>();
    if (shortOfCoins) {
        if (img) {
            if (!shown_) buttonColour_ = img->color;
            img->color = kShortButton;
            img->tint = Color::white();
        }
        if (label) {
            if (!shown_) labelText_ = label->text;
            label->text = labelText_ + "\n" + kShortLine;
            label->tint = kShortLabel;
        }
    } else if (shown_) {
        if (img) img->color = buttonColour_;
        if (label) {
            label->text = labelText_;
            label->tint = Color::white();
        }
    }
    shown_ = shortOfCoins;
}

}  // namespace kestrel
