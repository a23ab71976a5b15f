#include "economy_fixture.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

class TotalsTest : public EconomyTest {
protected:
    // A display with all twenty texts set, each on an object of its own.
    TotalsTest() {
        SceneObject& canvas = world.object("Canvas");
        display = &canvas.addComponent<ShowTotalQuantitesLeft>();
        const ComponentType& type = componentTypeOf<ShowTotalQuantitesLeft>();
        for (const char* field : ShowTotalQuantitesLeft::fieldNames()) {
            SceneObject& o = world.object(field, &canvas);
            o.addComponent<FakeText>();
            texts.push_back(&o);
            struct Finder final : FieldContext {
                SceneObject* target;
                SceneObject* findObject(std::string_view) override { return target; }
            } ctx;
            ctx.target = &o;
            type.field(field)->set(*display, Json(o.path()), ctx);
        }
    }
    std::string shown(int i) const { return ShowTotalQuantitesLeft::shownText(texts[i]); }

    ShowTotalQuantitesLeft* display = nullptr;
    std::vector<SceneObject*> texts;  // in field order: 9 coins, bullets, missiles, 9 diamonds
};

TEST_F(TotalsTest, AFreshInstallShowsZeroEverywhere) {
    world.step();
    for (int i = 0; i < ShowTotalQuantitesLeft::kTextCount; ++i) EXPECT_EQ(shown(i), "0") << i;
    EXPECT_FALSE(TestWorld::loggedError("ShowTotalQuantitesLeft"));
}

TEST_F(TotalsTest, EachTextShowsItsStoredTotalAsAPlainDecimalEveryFrame) {
    store("score", 1234567);
    store("Bullets", -20);
    store("Missiles", 3);
    store("diamond", 42);
    world.step();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(shown(i), "1234567") << i;
    EXPECT_EQ(shown(9), "-20");
    EXPECT_EQ(shown(10), "3");
    for (int i = 11; i < 20; ++i) EXPECT_EQ(shown(i), "42") << i;

    DeductionMoney::GrantDiamond(1);
    world.step();
    EXPECT_EQ(shown(19), "43");
}

TEST_F(TotalsTest, ATextReplacedByAnotherObjectIsFollowed) {
    world.step();
    SceneObject& replacement = world.object("NewCoins");
    replacement.addComponent<FakeText>();
    display->TotalScore4 = &replacement;
    store("score", 7);
    world.step();
    EXPECT_EQ(ShowTotalQuantitesLeft::shownText(&replacement), "7");
    destroy(&replacement);
    world.step();
    world.step();  // its text is gone: skipped, not dereferenced
    EXPECT_EQ(shown(0), "7");
}

TEST_F(EconomyTest, TextsLeftUnsetOrWithoutAWidgetAreReportedOnceByFieldAndSkipped) {
    SceneObject& canvas = world.object("Canvas");
    auto& display = canvas.addComponent<ShowTotalQuantitesLeft>();
    SceneObject& bare = world.object("Bare", &canvas);
    SceneObject& coins = world.object("Coins", &canvas);
    coins.addComponent<FakeText>();
    display.TotalScore = &coins;
    display.TotalMissiles = &bare;
    store("score", 5);
    world.step(3);
    EXPECT_EQ(ShowTotalQuantitesLeft::shownText(&coins), "5");
    EXPECT_TRUE(TestWorld::loggedError("ShowTotalQuantitesLeft on \"Canvas\": TotalDiamond8 is not set"));
    EXPECT_TRUE(TestWorld::loggedError("ShowTotalQuantitesLeft on \"Canvas\": TotalMissiles: \"Canvas/Bare\" has no text"));
    int errors = 0;
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 19);  // 18 unset, 1 without a text; not again in later frames
}

}  // namespace
