/*
 * Runs Statistics and ScoreScript together in a WeaponsWorld and checks what they show and pay. A
 * test first sets whatever stored values, extra texts or reward objects it needs, then steps a
 * frame so the components start from them, and only then calls their methods directly. Both
 * components work from the one coin balance, but each refreshes its own text at its own moment, so
 * the two can differ for a while.
 */
#include "weapons/weapons_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Diamonds bought in the shop or rewarded survive a level start, whatever the seed.
TEST(Statistics, TheStartShowsTheStoredCoinsAndDiamonds) {
    for (uint64_t seed : {1u, 7u, 42u}) {
        WeaponsWorld w(seed);
        w.platform.setInt("diamond", 2000);
        economy::setCoins(1000);
        Statistics& s = w.counters();
        w.step();
        EXPECT_EQ(w.platform.getInt("diamond"), 2000);
        EXPECT_EQ(s.storedDiamonds(), 2000);
        EXPECT_EQ(s.Diamonndcurrentscore, 0);
        EXPECT_EQ(WeaponsWorld::textOf(s.DiamondScore), "2000");
        EXPECT_EQ(WeaponsWorld::textOf(s.scores), "1000");
    }
}

TEST(Statistics, EveryCounterShowsItsValueInAllThreeTexts) {
    WeaponsWorld w;
    Statistics& s = w.counters();
    SceneObject& extra1 = w.object("Shots1");
    SceneObject& extra2 = w.object("Shots2");
    extra1.addComponent<FakeText>();
    extra2.addComponent<FakeText>();
    s.BulletText1 = &extra1;
    s.BulletText2 = &extra2;
    w.step();
    s.BulletsCount();
    s.BulletsCount();
    s.MissilesCount();
    // A negative time is shown as it stands, with no clamp to zero.
    s.Time(-3);
    EXPECT_EQ(WeaponsWorld::textOf(s.BulletText), "2");
    EXPECT_EQ(WeaponsWorld::textOf(s.BulletText1), "2");
    EXPECT_EQ(WeaponsWorld::textOf(s.BulletText2), "2");
    EXPECT_EQ(WeaponsWorld::textOf(s.MissilesText), "1");
    EXPECT_EQ(WeaponsWorld::textOf(s.TimerText), "-3");
    struct Case {
        float life;
        const char* text;
    };
    // Health is printed with up to seven significant digits and no padding. 200 of 300 gives a
    // float just under 66.666665, hence 66.66666 and not 66.66667, while 75 stays free of
    // decimals. Values below zero keep their sign.
    for (Case c : {Case{75, "75%"}, Case{200.0f * 100.0f / 300.0f, "66.66666%"}, Case{87.5f, "87.5%"},
                   Case{100, "100%"}, Case{-20, "-20%"}}) {
        s.Healthh(c.life);
        EXPECT_EQ(WeaponsWorld::textOf(s.HealthText), c.text);
    }
}

TEST(ScoreScript, AKillPaysOneHundredToOneNinetyNineAndShowsOneRewardObject) {
    WeaponsWorld w;
    economy::setCoins(1000);
    Statistics& s = w.counters();
    ScoreScript& sc = *s.object().getComponent<ScoreScript>();
    std::vector<SceneObject*> rewards;
    for (int i = 0; i < 4; ++i) {
        SceneObject& r = w.object("Reward" + std::to_string(i));
        // All four start hidden, so the single active object counted after a kill must come from
        // that kill.
        r.setActive(false);
        sc.scoreobjects.emplace_back(&r);
        rewards.push_back(&r);
    }
    w.step();
    std::set<int> seen;
    int before = 1000;
    for (int kill = 0; kill < 40; ++kill) {
        sc.NewRandomObject();
        int now = economy::coins();
        EXPECT_GE(now - before, 100);
        EXPECT_LT(now - before, 200);
        before = now;
        int active = 0;
        for (SceneObject* r : rewards) active += r->activeSelf();
        EXPECT_EQ(active, 1);  // the last one shown replaces the one before
        EXPECT_TRUE(rewards[static_cast<size_t>(sc.shownIndex())]->activeSelf());
        seen.insert(sc.shownIndex());
        EXPECT_EQ(sc.currentscore, 0);
        w.step();
    }
    // Forty kills are enough for each of the four objects to have been picked at least once.
    EXPECT_EQ(seen.size(), 4u);
    // Coins added elsewhere in the level are kept: the balance is re-read every frame.
    economy::setCoins(before + 5000);
    // This frame lets the script pick up the raised balance before it pays on top of it.
    w.step();
    sc.Coinsadd();
    EXPECT_GE(economy::coins(), before + 5100);
    EXPECT_EQ(WeaponsWorld::textOf(sc.textScore), std::to_string(economy::coins()));
    // The kills above went straight to ScoreScript, so this text still holds the balance from the
    // start.
    EXPECT_EQ(WeaponsWorld::textOf(s.scores), "1000");  // follows on the next kill
    s.killingEnemies();
    EXPECT_EQ(WeaponsWorld::textOf(s.scores), std::to_string(economy::coins()));
}

TEST(ScoreScript, NoRewardObjectsStillPays) {
    WeaponsWorld w;
    Statistics& s = w.counters();
    w.step();
    s.object().getComponent<ScoreScript>()->NewRandomObject();
    EXPECT_GE(economy::coins(), 100);
}

}  // namespace
