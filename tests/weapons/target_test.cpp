/*
 * Tests how a target dies when struck and what its death sets off: the enemy counter, kill
 * statistics, coins, blast sound and explosion, or game over for the player's own. Death follows a
 * bullet strike in the next step, not in the contact itself, so the tests step between striking
 * and checking. The last test covers a trigger volume that logs a matching tag and expires in game
 * time.
 */
#include "weapons_fixture.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct TargetWorld : WeaponsWorld {
    Statistics& stats = counters();
    EnemyLeft& left = object("EnemyLeft").addComponent<EnemyLeft>();
    GameManager& gm = object("GameManager").addComponent<GameManager>();
    SceneObject& boom = scene().createTemplate("Boom");

    TargetWorld() {
        left.enterTotalEnimes = 3;  // the counter starts from the level's total
        left.myenemiesleft = 3;
        // A kill is checked to leave 150 to 249 coins, so from 50 it pays 100 to 199.
        economy::setCoins(50);
    }
    Target& target(float health, bool player = false) {
        SceneObject& o = object("Bunker");
        o.setTag("Targets");
        auto& t = o.addComponent<Target>();
        t.health = health;
        t.IsPlayer = player;
        t.Explosion = &boom;
        // The first child added, which is how the test finds the sound through child(0).
        SceneObject& blast = object("Blast", &o);
        blast.addComponent<FakeSource>();
        t.BlastSound = &blast;
        return t;
    }
    // Only the contact's object is filled in; the tag on it decides whether the target reacts.
    void strike(Target& t, const std::string& tag) {
        SceneObject& b = object("Striker");
        b.setTag(tag);
        Contact c;
        c.object = &b;
        t.object().dispatchContact(c);
    }
};

TEST(Target, OneBulletContactDestroysEvenAThousandHealthAtTheNextFrame) {
    TargetWorld w;
    Target& t = w.target(1000);
    w.step();
    w.strike(t, "Enemy");
    w.strike(t, "Particle");
    EXPECT_FLOAT_EQ(t.health, 1000);  // other tags leave it be
    w.strike(t, "Bullet");
    EXPECT_TRUE(TestWorld::logged("Agya"));
    EXPECT_FALSE(t.Death);
    w.step();
    EXPECT_TRUE(t.Death);
    EXPECT_EQ(w.left.myenemiesleft, 2);
    EXPECT_EQ(w.stats.KillEnemyCount, 1);
    // The pay varies, so the sum is kept here to show later that a second bullet pays nothing.
    int coins = economy::coins();
    EXPECT_GE(coins, 150);
    EXPECT_LT(coins, 250);
    EXPECT_EQ(t.object().child(0)->getComponent<FakeSource>()->plays, 1);
    EXPECT_EQ(w.roots("Boom").size(), 1u);

    // A second bullet before it goes changes nothing.
    w.strike(t, "Bullet");
    w.step();
    EXPECT_EQ(w.stats.KillEnemyCount, 1);
    EXPECT_EQ(w.left.myenemiesleft, 2);
    EXPECT_EQ(economy::coins(), coins);
    w.stepSeconds(0.1);
    EXPECT_TRUE(w.roots("Bunker").empty());  // 0.1 s after its destruction
    w.stepSeconds(1.0);
    EXPECT_TRUE(w.roots("Boom").empty());
}

TEST(Target, ATargetWithNoHealthGoesOnItsFirstFrame) {
    TargetWorld w;
    Target& t = w.target(0);
    w.step();
    EXPECT_TRUE(t.Death);
}

TEST(Target, ThePlayersTargetEndsTheGameAndStillPaysButCountsNoKill) {
    TargetWorld w;
    Target& t = w.target(10, true);
    w.step();
    w.strike(t, "Bullet");
    w.step();
    EXPECT_TRUE(w.gm.isGameOverCalled());
    EXPECT_GE(economy::coins(), 150);
    EXPECT_EQ(w.stats.KillEnemyCount, 0);
    EXPECT_EQ(w.left.myenemiesleft, 3);
}

TEST(TriggerEntering, LogsMatchingTagsAndGoesAfterItsLifetimeOfGameTime) {
    TargetWorld w;
    SceneObject& v = w.object("Volume");
    auto& te = v.addComponent<TriggerEntering>();
    te.Tag = "Player";
    SceneObject& jet = w.object("Jet");
    jet.setTag("Player");
    SceneObject& rock = w.object("Rock");
    rock.setTag("Scene");
    w.step();
    Contact c;
    c.object = &rock;
    v.dispatchTriggerEnter(c);
    EXPECT_FALSE(TestWorld::logged("Scene"));
    c.object = &jet;
    for (int i = 0; i < 3; ++i) v.dispatchTriggerEnter(c);
    EXPECT_TRUE(TestWorld::logged("Player"));
    Time::setTimeScale(0);
    w.stepSeconds(5);
    EXPECT_FALSE(w.roots("Volume").empty());  // the wait stands still at time scale 0
    Time::setTimeScale(1);
    // One step ran before the pause, so this reaches 1.98 s of game time; two more steps reach
    // 2.02, when a 2 s wait begun at 0.02 is over.
    w.stepSeconds(1.96);
    EXPECT_FALSE(w.roots("Volume").empty());
    w.step(2);
    EXPECT_TRUE(w.roots("Volume").empty());
}

}  // namespace
