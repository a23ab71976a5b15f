// Bullets and missiles bought before a flight add to the jet's own stock, which a stored
// 0 stands for until the player's launcher is live; in flight a stored 0 is an empty reserve.
#include "economy_fixture.h"

#include "economy/wallet.h"
#include "weapons/player_stock.h"
#include "weapons/weapon_launcher.h"
#include "weapons/weapons_registration.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The jets' stocks as the content gives them, forgotten again after the test.
class JetStockTest : public EconomyTest {
protected:
    JetStockTest() {
        weapons::setStartingStock("Bullets", 600);
        weapons::setStartingStock("Missiles", 24);
    }
    ~JetStockTest() override {
        weapons::setStartingStock("Bullets", 0);
        weapons::setStartingStock("Missiles", 0);
    }
};

struct StockCase {
    const char* name;
    const char* key;
    int stored;
    bool inFlight;  // a live launcher of that kind keeps the stock
    int grant;
    int shownBefore, storedAfter;
};

class StockGrants : public JetStockTest, public ::testing::WithParamInterface<StockCase> {};

TEST_P(StockGrants, AddToWhatThePlayerReallyHolds) {
    const StockCase& c = GetParam();
    store(c.key, c.stored);
    if (c.inFlight) weapons::stockKeeperLive(c.key, true);
    EXPECT_EQ(economy::stock(c.key), c.shownBefore);
    EXPECT_EQ(economy::addStock(c.key, c.grant), c.storedAfter);
    EXPECT_EQ(stored(c.key), c.storedAfter);
    if (c.inFlight) weapons::stockKeeperLive(c.key, false);
}

INSTANTIATE_TEST_SUITE_P(
    Wallet, StockGrants,
    ::testing::Values(StockCase{"FreshBulletsBeforeAFlight", "Bullets", 0, false, 500, 600, 1100},
                      StockCase{"FreshMissilesBeforeAFlight", "Missiles", 0, false, 1, 24, 25},
                      StockCase{"StoredBulletsAreTheStock", "Bullets", 40, false, 500, 40, 540},
                      StockCase{"AnOverdrawnReserveIsNotTheJetsStock", "Bullets", -20, false, 500, -20, 480},
                      StockCase{"AnEmptyReserveInFlightIsEmpty", "Bullets", 0, true, 500, 0, 500},
                      StockCase{"AnEmptyRackInFlightIsEmpty", "Missiles", 0, true, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JetStockTest, AShopPurchaseBeforeTheFirstFlightReachesTheLauncherOnTopOfItsStock) {
    // The shop: 1000 coins buy 500 bullets on a fresh store; the shop shows 1100.
    SceneObject& canvas = world.object("Canvas");
    SceneObject& panel = world.object("BulletsPanel", &canvas);
    auto& wallet = world.object("Shop").addComponent<DeductionMoney>();
    wallet.BulletssPanel = &panel;
    auto& totals = canvas.addComponent<ShowTotalQuantitesLeft>();
    Text& bullets = world.object("TotalBullets", &canvas).addComponent<Text>();
    totals.TotalBullets = &bullets;
    store("score", 1000);
    world.step();
    EXPECT_EQ(bullets.text, "600");
    wallet.DeductCoin(1000);
    world.step();
    EXPECT_EQ(stored("score"), 0);
    EXPECT_EQ(bullets.text, "1100");

    // The flight: the player's gun (reserve setting 600) takes the stored 1100 as its reserve.
    registerWeaponsComponents();  // the launcher reads the same store
    SceneObject& jet = world.object("Jet");
    jet.setActive(false);
    auto& gun = world.object("Gun", &jet).addComponent<WeaponLauncher>();
    gun.Minigun = gun.isAmmoRestrict = true;
    gun.Ammo = 60;
    gun.AmmoMax = 600;
    jet.setActive(true);
    world.step();
    EXPECT_EQ(gun.AmmoMax, 1100);
    EXPECT_TRUE(weapons::stockInFlight("Bullets"));
    jet.setActive(false);  // put away: the shop's 0 is the jet's stock again
    EXPECT_FALSE(weapons::stockInFlight("Bullets"));
}

}  // namespace
