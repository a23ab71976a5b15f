/*
 * Plays the shop as built from the shipped templates: tests click buttons by their object path,
 * then compare the store and the texts on screen. The fixture loads the templates, builds a
 * MainMenu scene with the controller and the shop, and steps once, so each test starts with both
 * running. Rewarded advertisements come from a fake service, which the tests fill and pay by hand.
 */
#include "economy_fixture.h"

#include "content/loader.h"
#include "content/registration.h"
#include "platform/ui/ui_system.h"

using namespace kestrel;
using namespace kestrel::test;
using ads::AdFormat;

namespace {

// The shipped shop and controller templates in a scene, clicked as a player would.
class ShopContentTest : public EconomyTest {
protected:
    // Component types are registered before the templates that use them are loaded. Each loading
    // error becomes a failure of its own, and the scene has to be added under its name before
    // loadNow can build it.
    ShopContentTest() : loader(std::string(KESTREL_SOURCE_DIR) + "/assets") {
        registerAllComponents();
        for (const auto& e : loader.loadTemplates(world.scene())) ADD_FAILURE() << e;
        world.engine().scenes().add("MainMenu", [this](Scene& s) {
            loader.buildSceneText(R"({ "objects": [ { "template": "AdsManager" }, { "template": "Shop" } ] })",
                                  "MainMenu.json", s);
            return true;
        });
        world.engine().scenes().loadNow(world.scene(), "MainMenu");
        world.step();
    }
    // Fails with the path if the click finds no target, then runs a frame so that panels, flags
    // and texts have caught up before the next check.
    void click(const std::string& path) {
        EXPECT_TRUE(Ui::click(path)) << path;
        world.step();
    }
    // Searches inactive objects too, so a text in a closed panel can be read. A missing text
    // yields a message with its path, which makes the comparison fail readably instead of
    // dereferencing null.
    std::string shown(const char* path) {
        SceneObject* o = world.scene().findIncludingInactive(path);
        Text* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "(no text at " + std::string(path) + ")";
    }

    // As a member it is constructed before the constructor body runs, so it already exists when
    // the scene brings up the controller.
    FakeAdService ads;
    ContentLoader loader;
};

TEST_F(ShopContentTest, APlayerOpensAPanelBuysWithCoinsAndWatchesAnAdForMore) {
    ASSERT_TRUE(AdsManager::instance);
    ASSERT_TRUE(DeductionMoney::instance);
    EXPECT_FALSE(TestWorld::loggedError("ShowTotalQuantitesLeft"));
    store("score", 4500);
    world.step();
    EXPECT_EQ(shown("Shop/WalletBar/Coins"), "4500");

    click("Shop/WalletBar/OpenDiamondPanel");
    EXPECT_TRUE(world.scene().find("Shop/DiamondPanel"));
    EXPECT_TRUE(DeductionMoney::instance->isDiamond);
    click("Shop/DiamondPanel/Buy4000");
    EXPECT_EQ(stored("score"), 500);
    EXPECT_EQ(stored("diamond"), 5);
    EXPECT_EQ(shown("Shop/DiamondPanel/Diamonds"), "5");
    EXPECT_EQ(shown("Shop/WalletBar/Coins"), "500");
    click("Shop/DiamondPanel/Buy1000");  // cannot afford it
    EXPECT_EQ(stored("score"), 500);

    // The advertisement must be loaded before Watch is clicked. The reward is reported by hand and
    // paid by the next frame: 5 diamonds become 6 and the pending flag returns to 0.
    ads::AdHandle ad = ads.fill(AdFormat::Rewarded);
    click("Shop/DiamondPanel/Watch");
    ASSERT_EQ(ads.shown, (std::vector<uint64_t>{ad.id}));
    ads.reward(ad);
    world.step();
    EXPECT_EQ(shown("Shop/WalletBar/Diamonds"), "6");
    EXPECT_EQ(stored("GiveDiamond"), 0);

    // Another panel straight from this one: both flags for one frame's purchase.
    click("Shop/WalletBar/OpenBulletsPanel");
    // Plain find is used here because it passes over the closed panel, which findIncludingInactive
    // would still return.
    EXPECT_FALSE(world.scene().find("Shop/DiamondPanel"));
    click("Shop/BulletsPanel/Close");
    EXPECT_FALSE(DeductionMoney::instance->isBullets);
}

TEST_F(ShopContentTest, EveryPanelSellsItsOwnGoodsAtTheThreePrices) {
    struct Case {
        const char* open;
        const char* panel;
        const char* key;
        // Amounts for the prices 1000, 2000 and 4000, in the order of the prices array below.
        int got[3];
    } cases[] = {{"OpenBulletsPanel", "BulletsPanel", "Bullets", {500, 1000, 1500}},
                 {"OpenMissilesPanel", "MissilesPanel", "Missiles", {1, 2, 3}},
                 {"OpenDiamondPanel", "DiamondPanel", "diamond", {1, 2, 5}}};
    for (const Case& c : cases) {
        click(std::string("Shop/WalletBar/") + c.open);
        const char* prices[] = {"Buy1000", "Buy2000", "Buy4000"};
        for (int i = 0; i < 3; ++i) {
            // Stock and coins are reset before each purchase, so got holds the yield of a single
            // press and not a running sum, and 4000 coins cover even the dearest button.
            store(c.key, 0);
            store("score", 4000);
            world.step();  // the buy buttons see the coins (greyed while short)
            click(std::string("Shop/") + c.panel + "/" + prices[i]);
            EXPECT_EQ(stored(c.key), c.got[i]) << c.panel << " " << prices[i];
        }
        click(std::string("Shop/") + c.panel + "/Close");
        world.step();
    }
}

// The flag stays at 1 from the click until the reward is reported; the fresh store then shows one
// coin grant of 1000.
TEST_F(ShopContentTest, TheCoinPanelsWatchButtonAsksForTheCoinReward) {
    ads::AdHandle ad = ads.fill(AdFormat::Rewarded);
    click("Shop/WalletBar/OpenCoinPanel");
    click("Shop/CoinPanel/Watch");
    EXPECT_EQ(stored("WatchaddCoin"), 1);
    ads.reward(ad);
    world.step();
    EXPECT_EQ(shown("Shop/CoinPanel/Coins"), "1000");
}

}  // namespace
