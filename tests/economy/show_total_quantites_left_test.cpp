/*
 * Checks the display that copies four stored totals into twenty texts. TotalsTest connects every
 * text and keeps them in field order, so tests can address them by index; a separate test leaves
 * most unset. Each check follows a world step, because the display writes its texts once a frame.
 */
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
        // texts() gives access to the component's own fields, in the same order as fieldNames(),
        // so assigning through fields[i] connects the display. The "unset" text tells a field
        // never written from one showing 0.
        auto fields = display->texts();
        for (int i = 0; i < ShowTotalQuantitesLeft::kTextCount; ++i) {
            Text& t = world.object(ShowTotalQuantitesLeft::fieldNames()[i], &canvas).addComponent<Text>();
            t.text = "unset";
            *fields[i] = &t;
            texts.push_back(&t);
        }
    }
    const std::string& shown(int i) const { return texts[i]->text; }

    ShowTotalQuantitesLeft* display = nullptr;
    std::vector<Text*> texts;  // in field order: 9 coins, bullets, missiles, 9 diamonds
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
    // Only coins are clamped at zero; an overdrawn bullet reserve is shown with its minus sign.
    EXPECT_EQ(shown(9), "-20");
    EXPECT_EQ(shown(10), "3");
    for (int i = 11; i < 20; ++i) EXPECT_EQ(shown(i), "42") << i;

    DeductionMoney::GrantDiamond(1);
    // Text written by someone else lasts only until the next frame, which restores the stored
    // total, now 42 + 1 = 43.
    texts[19]->text = "edited elsewhere";
    world.step();
    EXPECT_EQ(shown(19), "43");
}

TEST_F(TotalsTest, ATextWhoseObjectWasDestroyedIsSkipped) {
    world.step();
    // Index 4 is TotalScore4. Its pointer in texts is not used after this, since the object is
    // gone once the frame has run.
    destroy(&texts[4]->object());
    world.step();
    store("score", 7);
    world.step();
    EXPECT_FALSE(display->TotalScore4);
    EXPECT_EQ(shown(0), "7");
}

TEST_F(EconomyTest, TextsLeftUnsetAreReportedOnceByFieldAndSkipped) {
    SceneObject& canvas = world.object("Canvas");
    auto& display = canvas.addComponent<ShowTotalQuantitesLeft>();
    Text& coins = world.object("Coins", &canvas).addComponent<Text>();
    display.TotalScore = &coins;
    store("score", 5);
    world.step(3);
    EXPECT_EQ(coins.text, "5");
    EXPECT_TRUE(TestWorld::loggedError("ShowTotalQuantitesLeft on \"Canvas\": TotalDiamond8 is not set"));
    EXPECT_TRUE(TestWorld::loggedError("ShowTotalQuantitesLeft on \"Canvas\": TotalMissiles is not set"));
    int errors = 0;
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    // Twenty fields less the one that is set makes 19 errors; reporting in each of the three
    // frames would give 57.
    EXPECT_EQ(errors, 19);  // not again in later frames
}

}  // namespace
