/*
 * Runs the wallet of the coin shop against a memory-only store: tests write balances by key, open
 * a panel, call the wallet and read the keys back. WalletTest supplies a wallet with three closed
 * panels, and two parameterised suites run tables of purchases and watch requests over it. The
 * wallet refreshes its panel flags, the coin clamp and the instance during a frame, so those
 * checks need a world step first. Purchases and grants take effect within the call itself.
 */
#include "economy_fixture.h"

#include "platform/ui/widgets.h"

#include <limits>

using namespace kestrel;
using namespace kestrel::test;

namespace {

enum class Panel { None, Diamonds, Bullets, Missiles };

// A shop: the wallet with its three panels, all closed.
class WalletTest : public EconomyTest {
protected:
    // The panels are closed before the wallet is added, so it never sees one open at the start.
    // They hang under the canvas so that a test can hide them through their parent.
    WalletTest() {
        SceneObject& shop = world.object("Shop");
        canvas = &world.object("Canvas");
        diamonds = &world.object("DiamondsPanel", canvas);
        bullets = &world.object("BulletsPanel", canvas);
        missiles = &world.object("MissilesPanel", canvas);
        for (SceneObject* p : {diamonds, bullets, missiles}) p->setActive(false);
        wallet = &shop.addComponent<DeductionMoney>();
        wallet->DiamondsPanel = diamonds;
        wallet->BulletssPanel = bullets;
        wallet->MissilesPanel = missiles;
    }
    // At most one panel matches p, and None matches no panel, so it closes all three. The step
    // gives the wallet a frame to bring isDiamond, isBullets and isMissiles in line with the
    // panels; a test that wants outdated flags has to call setActive itself.
    void open(Panel p) {
        diamonds->setActive(p == Panel::Diamonds);
        bullets->setActive(p == Panel::Bullets);
        missiles->setActive(p == Panel::Missiles);
        world.step();
    }

    SceneObject* canvas = nullptr;
    SceneObject* diamonds = nullptr;
    SceneObject* bullets = nullptr;
    SceneObject* missiles = nullptr;
    DeductionMoney* wallet = nullptr;
};

// One press of a buy button: the coins stored beforehand, the price passed in, and all four
// balances expected afterwards. The after values include the fixed starting stock of 3 diamonds,
// 40 bullets and 2 missiles that the test body stores.
struct PurchaseCase {
    const char* name;
    Panel panel;
    int coins, price;
    int coinsAfter, diamondsAfter, bulletsAfter, missilesAfter;
};

class Purchases : public WalletTest, public ::testing::WithParamInterface<PurchaseCase> {};

// The goods start at different non-zero amounts, so a purchase that credits the wrong key, or
// overwrites a balance instead of adding to it, shows up in one of the four checks.
TEST_P(Purchases, BuyWhatTheOpenPanelSellsWhenTheStoredBalanceCoversThePrice) {
    const PurchaseCase& c = GetParam();
    store("score", c.coins);
    store("diamond", 3);
    store("Bullets", 40);
    store("Missiles", 2);
    open(c.panel);
    wallet->DeductCoin(c.price);
    EXPECT_EQ(stored("score"), c.coinsAfter);
    EXPECT_EQ(stored("diamond"), c.diamondsAfter);
    EXPECT_EQ(stored("Bullets"), c.bulletsAfter);
    EXPECT_EQ(stored("Missiles"), c.missilesAfter);
}

// Prices 4000, 2000 and 1000 buy 5, 2 and 1 diamonds, 1500, 1000 and 500 bullets, or 3, 2 and 1
// missiles. For example, 9000 coins on the bullets panel at 4000 leave 5000 coins and 40 + 1500 =
// 1540 bullets. A balance equal to the price is enough and one coin less buys nothing. 1500 is not
// a price on sale, so even 9000 coins buy nothing with it.
INSTANTIATE_TEST_SUITE_P(
    DeductionMoney, Purchases,
    ::testing::Values(PurchaseCase{"Diamonds4000With4000", Panel::Diamonds, 4000, 4000, 0, 8, 40, 2},
                      PurchaseCase{"Diamonds4000With3999", Panel::Diamonds, 3999, 4000, 3999, 3, 40, 2},
                      PurchaseCase{"Diamonds2000", Panel::Diamonds, 2500, 2000, 500, 5, 40, 2},
                      PurchaseCase{"Diamonds1000", Panel::Diamonds, 1000, 1000, 0, 4, 40, 2},
                      PurchaseCase{"Bullets4000", Panel::Bullets, 9000, 4000, 5000, 3, 1540, 2},
                      PurchaseCase{"Bullets2000", Panel::Bullets, 2000, 2000, 0, 3, 1040, 2},
                      PurchaseCase{"Bullets1000With999", Panel::Bullets, 999, 1000, 999, 3, 40, 2},
                      PurchaseCase{"Missiles4000", Panel::Missiles, 4000, 4000, 0, 3, 40, 5},
                      PurchaseCase{"Missiles2000", Panel::Missiles, 2001, 2000, 1, 3, 40, 4},
                      PurchaseCase{"Missiles1000", Panel::Missiles, 1000, 1000, 0, 3, 40, 3},
                      PurchaseCase{"Price1500BuysNothingOnDiamonds", Panel::Diamonds, 9000, 1500, 9000, 3, 40, 2},
                      PurchaseCase{"Price1500BuysNothingOnBullets", Panel::Bullets, 9000, 1500, 9000, 3, 40, 2},
                      PurchaseCase{"Price1500BuysNothingOnMissiles", Panel::Missiles, 9000, 1500, 9000, 3, 40, 2},
                      PurchaseCase{"NoPanelOpenBuysNothing", Panel::None, 9000, 1000, 9000, 3, 40, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused press comes first because log entries accumulate: after a successful purchase the
// text would be there anyway. The final 5 also shows that the refused press added no diamonds to
// the unset balance.
TEST_F(WalletTest, TheBigDiamondPurchaseIsLoggedAndAnUnaffordableOneIsNot) {
    store("score", 3999);
    open(Panel::Diamonds);
    wallet->DeductCoin(4000);
    EXPECT_FALSE(TestWorld::logged("Diamond aagye"));
    store("score", 4000);
    wallet->DeductCoin(4000);
    EXPECT_TRUE(TestWorld::logged("Diamond aagye"));
    EXPECT_EQ(wallet->lastDiamond(), 5);
}

// Switching straight from one panel to another (no frame with neither open) leaves no stale
// flag behind: each press buys one thing of the panel on screen and never overdraws.
TEST_F(WalletTest, OnePressBuysOneThingOfTheOpenPanelAfterSwitchingPanels) {
    // 1500 coins cover one purchase at 1000 but not two, so a press that also served the panel
    // opened before would show in the balances checked below.
    store("score", 1500);
    open(Panel::Diamonds);
    EXPECT_TRUE(wallet->isDiamond);
    open(Panel::Bullets);
    EXPECT_FALSE(wallet->isDiamond);
    EXPECT_TRUE(wallet->isBullets);
    EXPECT_FALSE(wallet->isMissiles);

    wallet->DeductCoin(1000);
    EXPECT_EQ(stored("score"), 500);
    EXPECT_EQ(stored("diamond"), 0);
    EXPECT_EQ(stored("Bullets"), 500);
    wallet->DeductCoin(1000);  // short now: nothing, and never below 0
    EXPECT_EQ(stored("score"), 500);
    EXPECT_EQ(stored("Bullets"), 500);

    // A panel switched within the frame of the press: what shows is what sells.
    store("score", 1000);
    // No step follows these changes, so the wallet's flags still date from the frame when bullets
    // were open. The purchase has to look at the panels themselves: it sells one missile and
    // leaves the 500 bullets alone.
    diamonds->setActive(false);
    missiles->setActive(true);
    bullets->setActive(false);
    wallet->DeductCoin(1000);
    EXPECT_EQ(stored("score"), 0);
    EXPECT_EQ(stored("Missiles"), 1);
    EXPECT_EQ(stored("Bullets"), 500);

    open(Panel::None);
    EXPECT_FALSE(wallet->isDiamond || wallet->isBullets || wallet->isMissiles);
}

// A panel counts as open only if its parents are active too, so hiding the whole canvas must clear
// the flag.
TEST_F(WalletTest, APanelUnderAClosedParentCountsAsClosed) {
    open(Panel::Missiles);
    EXPECT_TRUE(wallet->isMissiles);
    canvas->setActive(false);  // the panel stays active itself
    world.step();
    EXPECT_FALSE(wallet->isMissiles);
}

// HasKey is checked first because an unset key also reads as 0; only the key's presence proves
// that the frame wrote it. The clamp works on negative balances alone, so 12 passes through
// unchanged.
TEST_F(WalletTest, TheCoinBalanceIsClampedAtZeroEveryFrameAndAnUnsetOneIsWrittenAsZero) {
    world.step();
    EXPECT_TRUE(PrefStore::HasKey("score"));
    EXPECT_EQ(stored("score"), 0);
    store("score", -250);
    world.step();
    EXPECT_EQ(stored("score"), 0);
    store("score", 12);
    world.step();
    EXPECT_EQ(stored("score"), 12);
}

// No step is needed between a grant and its check. Bullets go from -20 to 480, so the debt is paid
// off first instead of being clamped to 0, and two coin grants of 1000 make 2000.
TEST_F(WalletTest, GrantsAddToTheStoredValuesWithoutAnUpperBoundAndKeepTheLastBalances) {
    store("Bullets", -20);  // a reload may overdraw the reserve
    wallet->GiveBullets(500);
    EXPECT_EQ(stored("Bullets"), 480);
    EXPECT_EQ(wallet->lastBullets(), 480);
    wallet->GiveDiamond(7);
    EXPECT_EQ(wallet->lastDiamond(), 7);
    wallet->GiveCoin();
    wallet->GiveCoin();
    EXPECT_EQ(stored("score"), 2000);
    wallet->TransferMissiles(3);
    EXPECT_EQ(stored("Missiles"), 3);
    // Another writer in between is never overwritten with an old balance.
    store("diamond", 100);
    // The wallet's last diamond balance is 7 here. Adding to that would store 8, while reading the
    // store afresh gives 100 + 1 = 101.
    wallet->GiveDiamond(1);
    EXPECT_EQ(stored("diamond"), 101);
}

// Built on EconomyTest, which creates no wallet; the assertion makes sure that the grants really
// run without an instance. Each grant returns the new balance.
TEST_F(EconomyTest, ClassWideGrantsWorkWithNoWalletAliveAndStopAtTheIntRange) {
    ASSERT_FALSE(DeductionMoney::instance);
    EXPECT_EQ(DeductionMoney::GrantDiamond(1), 1);
    EXPECT_EQ(DeductionMoney::GrantCoin(), 1000);
    EXPECT_EQ(DeductionMoney::GrantMissiles(2), 2);
    EXPECT_EQ(DeductionMoney::GrantBullets(500), 500);
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("score"), 1000);

    // Wrapping would turn the balance negative and the coin clamp would wipe it.
    store("score", std::numeric_limits<int32_t>::max() - 10);
    // Ten below the maximum plus 1000 does not fit in an int32_t, so the balance stops at the
    // maximum.
    EXPECT_EQ(DeductionMoney::GrantCoin(), std::numeric_limits<int32_t>::max());
}

// The newest wallet takes over once it has had a frame. When it is destroyed the instance becomes
// empty and does not fall back to the first wallet, although that one is still alive.
TEST_F(WalletTest, TheLatestStartedWalletIsTheInstanceAndGoesWithItsObject) {
    world.step();
    EXPECT_EQ(DeductionMoney::instance.get(), wallet);
    SceneObject& other = world.object("OtherShop");
    auto& second = other.addComponent<DeductionMoney>();
    world.step();
    EXPECT_EQ(DeductionMoney::instance.get(), &second);
    destroy(&other);
    world.step();
    EXPECT_FALSE(DeductionMoney::instance);
}

// Watch requests: each sets its flag and asks the controller for a rewarded ad.
struct WatchCase {
    const char* name;
    // A pointer to the member function, so that one test body can run every watch request on the
    // fixture's wallet.
    void (DeductionMoney::*op)();
    const char* logText;  // nullptr: none
    const char* flag;     // nullptr: none
};

class WatchRequests : public WalletTest, public ::testing::WithParamInterface<WatchCase> {
protected:
    FakeAdService ads;
};

// The order matters: fill answers the latest rewarded load and fails the test if there is none, so
// the controller must exist first. The step gives it a frame with the loaded advertisement, and
// clearing the log makes front() the first text of the request itself.
TEST_P(WatchRequests, SetTheirFlagAndShowTheLoadedRewardedAd) {
    const WatchCase& c = GetParam();
    makeController();
    ads::AdHandle rewarded = ads.fill(ads::AdFormat::Rewarded);
    world.step();
    Log::clearEntries();

    (wallet->*c.op)();
    if (c.logText) {
        EXPECT_EQ(TestWorld::logTexts().front(), c.logText);
    }
    if (c.flag) {
        EXPECT_EQ(stored(c.flag), 1);
    }
    ASSERT_EQ(ads.shown.size(), 1u);
    EXPECT_EQ(ads.shown[0], rewarded.id);
}

// The last column is the store key that marks which reward is pending. AdsOnly has neither text
// nor key: it shows the advertisement without marking a reward.
INSTANTIATE_TEST_SUITE_P(
    DeductionMoney, WatchRequests,
    ::testing::Values(WatchCase{"Diamond", &DeductionMoney::WatchAddforDiamond, "DiamondsGive", "GiveDiamond"},
                      WatchCase{"Coin", &DeductionMoney::WatchAddforCoin, "CoinsGive", "WatchaddCoin"},
                      WatchCase{"Missiles", &DeductionMoney::WatchAddforMissiles, "MissilesGive", "TransferMissiles"},
                      WatchCase{"Bullets", &DeductionMoney::WatchAddforBullets, "BulletsGive", "GiveBullets"},
                      WatchCase{"AdsOnly", &DeductionMoney::Ads, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that cannot be served must not leave its own flag at 1, or a later advertisement could
// pay for it. The missiles flag, stored beforehand, belongs to another request and must survive.
TEST_F(WalletTest, AWatchRequestWithNoControllerEndsAsOneThatFoundNoAdvertisement) {
    ASSERT_FALSE(AdsManager::instance);
    store("TransferMissiles", 1);
    wallet->WatchAddforBullets();
    EXPECT_TRUE(TestWorld::loggedError("No advertising controller"));
    EXPECT_EQ(stored("GiveBullets"), 0);
    EXPECT_EQ(stored("TransferMissiles"), 1);
    EXPECT_EQ(links.notices, 1);  // not the gameplay scene: the menu's notice
}

}  // namespace

namespace {

// A buy button answers only while the coins cover its price; short of them it is grey
// and its label says so under the price, and both come back as they were once the coins
// are there again.
TEST_F(WalletTest, ABuyButtonIsGreyedWhileTheCoinsAreShortOfItsPrice) {
    SceneObject& buy = world.object("Buy2000");
    Image& picture = buy.addComponent<Image>();
    picture.color = Color{0.2f, 0.3f, 0.6f, 1};
    Button& button = buy.addComponent<Button>();
    buy.addComponent<CoinPrice>().price = 2000;
    Text& label = world.object("Label", &buy).addComponent<Text>();
    label.text = "2 diamonds\n2000 coins";
    // The balances cross the price in both directions and include one coin short and the exact
    // price. The pairs 0, 1999 and 1000, 0 keep the button short for two frames running, which
    // would reveal a label that gains the extra line again each frame.
    for (int coins : {0, 1999, 2000, 5000, 1000, 0, 2000}) {
        SCOPED_TRACE(coins);
        store("score", coins);
        world.step();
        const bool afford = coins >= 2000;
        EXPECT_EQ(button.interactable, afford);
        // The picture starts in a colour other than white, so the check proves that its own colour
        // is restored and not a default.
        EXPECT_EQ(picture.color, afford ? Color(0.2f, 0.3f, 0.6f, 1) : CoinPrice::kShortButton);
        EXPECT_EQ(label.text, afford ? "2 diamonds\n2000 coins" : "2 diamonds\n2000 coins\nNot enough coins");
        // Compares two truth values: the label is white exactly when the coins suffice, and any
        // other tint is accepted while they are short.
        EXPECT_EQ(label.tint == Color::white(), afford);
    }
}

}  // namespace
