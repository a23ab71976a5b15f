/*
 * Each test builds a small scene, steps it once so the components start, then delivers damage as
 * an "ApplyDamage" message or a contact and checks what followed: hit points, fire, death notices,
 * counters, coins, sounds and rumbles. Level supplies the counters and game manager, and its
 * planes carry a recorder that catches the death notice. The coin balance and the counters'
 * instance handles live outside the scene, so Level sets the coins again whenever it is built.
 * Damage takes effect within the call, while removal of a dead plane and the health display are
 * checked after a further step.
 */
#include "weapons_fixture.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Counts death notices, as the flight's own receivers would see them.
struct DeathRecorder : FlightOnDead {
    int calls = 0;
    // Null both before a notice and after one that names nobody, so tests check calls as well.
    Ref<SceneObject> killer;
    void OnDead(Ref<SceneObject> k) override {
        ++calls;
        killer = k;
    }
};

struct Level : WeaponsWorld {
    Statistics& stats = counters();
    EnemyLeft& left = object("EnemyLeft").addComponent<EnemyLeft>();
    GameManager& gm = object("GameManager").addComponent<GameManager>();
    SceneObject& wreck = scene().createTemplate("Wreck");

    Level() {
        // Registered with its base, and before a plane is built, so that a lookup for FlightOnDead
        // can find the recorder.
        ComponentRegistry::add<DeathRecorder>("DeathRecorder").base<FlightOnDead>();
        wreck.addComponent<FakeBody>();
        left.enterTotalEnimes = 5;  // the counter starts from the level's total
        left.myenemiesleft = 5;
        economy::setCoins(1000);
    }

    // The caller steps the world once after this; hp is then the full health against which the
    // fire threshold and the health percentage are measured. The player flag picks the tag,
    // isPlayer and the death component together, so they cannot disagree.
    SceneObject& plane(const std::string& name, int hp, bool player = false) {
        SceneObject& a = object(name);
        a.setTag(player ? "Player" : "Enemy");
        a.addComponent<FakeBody>().velocity = {0, 0, 40};
        a.addComponent<FakeCollider>();
        auto& dm = a.addComponent<DamageManager>();
        dm.HP = hp;
        dm.isPlayer = player;
        dm.Effect = &wreck;
        dm.HitSound = {SoundClip{"hit"}};
        // Must stay the plane's first child: burning() reads child 0 and does not check for null.
        SceneObject& fire = object("Fire", &a);
        fire.addComponent<FakeParticles>();
        dm.OnFireParticle = &fire;
        a.addComponent<DeathRecorder>();
        if (player) a.addComponent<PlayerDead>();
        else a.addComponent<EnemyDead>();
        return a;
    }
    static void hit(SceneObject& a, int damage, SceneObject* owner = nullptr) {
        a.sendMessage("ApplyDamage", DamagePackage{damage, owner});
    }
    static bool burning(SceneObject& a) { return a.child(0)->getComponent<FakeParticles>()->playing; }
};

TEST(DamageManager, HitsLowerHitPointsSetItOnFireBelowHalfAndKillOnce) {
    Level w;
    SceneObject& a = w.plane("Bandit", 100);
    SceneObject& killer = w.object("Ace");
    w.step();
    EXPECT_FALSE(Level::burning(a));  // stopped at start
    struct Step {
        int hp;
        bool fire;
    };
    // 100 falls by 30 a hit: 70 is above half, 40 is the first value below 50, and the fourth hit
    // kills at -20, which is not clamped to zero.
    for (Step s : {Step{70, false}, Step{40, true}, Step{10, true}, Step{-20, true}}) {
        Level::hit(a, 30, &killer);
        EXPECT_EQ(a.getComponent<DamageManager>()->HP, s.hp);
        EXPECT_EQ(Level::burning(a), s.fire) << s.hp;
    }
    // The dead plane is only marked for destruction until the next step, so its components can
    // still be read here.
    auto* rec = a.getComponent<DeathRecorder>();
    EXPECT_EQ(rec->calls, 1);
    EXPECT_EQ(rec->killer.get(), &killer);
    EXPECT_TRUE(a.destroying());
    ASSERT_EQ(w.roots("Wreck").size(), 1u);
    auto* wb = w.roots("Wreck")[0]->getComponent<FakeBody>();
    // The wreck takes over the plane's velocity and gets one torque.
    EXPECT_TRUE(math::approxEqual(wb->velocity, Vec3(0, 0, 40)));
    ASSERT_EQ(wb->torques.size(), 1u);
    EXPECT_EQ(w.platform.pointSounds.size(), 4u);
}

TEST(DamageManager, SixHitsInOneFrameKillCountAndPayOnce) {
    Level w;
    SceneObject& a = w.plane("Bandit", 100);
    w.step();
    // Five hits of 20 bring 100 to exactly 0, which already counts as dead; a sixth that was not
    // ignored would leave -20.
    for (int i = 0; i < 6; ++i) Level::hit(a, 20);
    EXPECT_EQ(a.getComponent<DamageManager>()->HP, 0);
    EXPECT_EQ(a.getComponent<DeathRecorder>()->calls, 1);
    EXPECT_EQ(w.platform.pointSounds.size(), 5u);  // the sixth is ignored before its sound
    EXPECT_EQ(w.stats.KillEnemyCount, 1);
    EXPECT_EQ(w.left.myenemiesleft, 4);
    int coins = economy::coins();
    // Level starts with 1000 coins and a kill pays 100 to 199, so a second payment would reach at
    // least 1200 and fail the upper bound.
    EXPECT_GE(coins, 1100);
    EXPECT_LT(coins, 1200);
    EXPECT_EQ(WeaponsWorld::textOf(w.stats.KilledEnemies), "1");
    EXPECT_EQ(WeaponsWorld::textOf(w.stats.scores), std::to_string(coins));
    EXPECT_EQ(w.roots("Wreck").size(), 1u);
    w.step();
    EXPECT_TRUE(w.roots("Bandit").empty());
}

// 99 / 2 is 49 in whole numbers; with a half of 49.5, the first hit would already start the fire.
TEST(DamageManager, AnOddMaximumStartsTheFireBelowItsTruncatedHalf) {
    Level w;
    SceneObject& a = w.plane("Bandit", 99);
    w.step();
    Level::hit(a, 50);  // 49: not below 49
    EXPECT_FALSE(Level::burning(a));
    Level::hit(a, 1);
    EXPECT_TRUE(Level::burning(a));
}

TEST(DamageManager, ThePlayersHealthDrivesTheBarAndTheCounterEvenAboveTheMaximum) {
    Level w;
    SceneObject& jet = w.plane("Jet", 100, true);
    SceneObject& bar = w.object("HealthBar");
    auto& img = bar.addComponent<FakeImage>();
    jet.getComponent<DamageManager>()->healthbar = &bar;
    w.step();
    Level::hit(jet, 25);
    w.step();
    EXPECT_FLOAT_EQ(img.fill, 0.75f);
    EXPECT_EQ(WeaponsWorld::textOf(w.stats.HealthText), "75%");

    // A repair point with the default fill: 75 + 100, no upper bound.
    SceneObject& pad = w.object("RepairPad");
    pad.addComponent<HealActive>();
    Contact c;
    c.object = &jet;
    pad.dispatchTriggerEnter(c);
    w.step();
    EXPECT_EQ(jet.getComponent<DamageManager>()->HP, 175);
    EXPECT_FLOAT_EQ(img.fill, 1.75f);  // the widget shows it full
    EXPECT_EQ(WeaponsWorld::textOf(w.stats.HealthText), "175%");
}

TEST(DamageManager, TwoHundredOfThreeHundredReadsAsTwoThirdsInTheHealthText) {
    Level w;
    SceneObject& jet = w.plane("Jet", 300, true);
    w.step();
    Level::hit(jet, 100);
    w.step();
    // The float nearest to two thirds of 100 is about 66.666664, shown in seven digits as
    // 66.66666; a double would give 66.66667.
    EXPECT_EQ(WeaponsWorld::textOf(w.stats.HealthText), "66.66666%");
}

// A controller in the player's hands shakes a little at each hit and hard at the jet's loss;
// an enemy's hits shake nothing.
TEST(DamageManager, ThePlayersHitsAndDeathRumbleTheController) {
    Level w;
    SceneObject& jet = w.plane("Jet", 100, true);
    SceneObject& enemy = w.plane("Enemy", 100, false);
    w.step();
    Level::hit(enemy, 30);
    EXPECT_TRUE(w.platform.rumbles.empty());
    Level::hit(jet, 30);
    ASSERT_EQ(w.platform.rumbles.size(), 1u);
    Level::hit(jet, 80);
    // 70 - 80 is fatal, and the fatal hit adds a single rumble, not one for the hit and another
    // for the death.
    ASSERT_EQ(w.platform.rumbles.size(), 2u);
    EXPECT_LT(w.platform.rumbles[0].first, w.platform.rumbles[1].first);
    EXPECT_LT(w.platform.rumbles[0].second, w.platform.rumbles[1].second);
    EXPECT_FLOAT_EQ(w.platform.rumbles[1].first, 1.0f);
    Level::hit(jet, 10);  // already down
    EXPECT_EQ(w.platform.rumbles.size(), 2u);
}

TEST(DamageManager, ThePlayersDeathEndsTheGameAndChangesNoCounter) {
    Level w;
    SceneObject& jet = w.plane("Jet", 100, true);
    w.step();
    Level::hit(jet, 150);
    EXPECT_TRUE(w.gm.isGameOverCalled());
    EXPECT_TRUE(w.left.isComp);
    EXPECT_TRUE(TestWorld::logged("Game Over Fun"));
    EXPECT_EQ(w.stats.KillEnemyCount, 0);
    EXPECT_EQ(w.left.myenemiesleft, 5);
    EXPECT_EQ(economy::coins(), 1000);
    EXPECT_TRUE(jet.destroying());
}

TEST(DamageManager, AKillWithNoCountersInTheSceneIsSkippedNotFollowedIntoFreedMemory) {
    // Not a Level, whose reference members would dangle once the counters are destroyed.
    WeaponsWorld w;
    {
        // A level whose counters are gone (the scene was unloaded): the class-wide
        // handles read as null and the death runs without them.
        Statistics& s = w.counters();
        EnemyLeft& e = w.object("EnemyLeft").addComponent<EnemyLeft>();
        w.step();
        // Proves the handle was set, so the null found later means it was cleared.
        ASSERT_TRUE(Statistics::instance);
        w.scene().destroy(&s.object());
        w.scene().destroy(&e.object());
        w.step();
    }
    EXPECT_FALSE(Statistics::instance);
    EXPECT_FALSE(EnemyLeft::instance);
    SceneObject& a = w.object("Bandit");
    a.addComponent<DamageManager>();
    w.step();
    a.sendMessage("ApplyDamage", DamagePackage{500, nullptr});
    EXPECT_TRUE(a.destroying());
}

TEST(DamageManager, AHitFromAShooterThatIsGoneStillCountsAndNamesNoKiller) {
    Level w;
    SceneObject& shooter = w.plane("Shooter", 100);
    SceneObject& a = w.plane("Bandit", 40);
    SceneObject& round = w.object("Round");
    round.setTag("Bullet");
    auto& d = round.addComponent<Damage>();
    d.Owner = &shooter;
    // Qualified because plain Damage, looked up in the class Damage, names the class itself and
    // not the inherited field.
    d.DamageBase::Damage = 50;
    w.step();
    w.scene().destroy(&shooter);
    w.step();
    // The round outlives its shooter, and its handle must be null before the contact for this case
    // to be tested. The 50 damage then kills the 40-point plane in one contact.
    ASSERT_FALSE(d.Owner);
    Contact c;
    c.object = &a;
    round.dispatchContact(c);
    auto* rec = a.getComponent<DeathRecorder>();
    EXPECT_EQ(rec->calls, 1);
    EXPECT_FALSE(rec->killer);
    EXPECT_EQ(w.stats.KillEnemyCount, 1);
}

struct CrashCase {
    std::string otherTag;
    int hpAfter;
};

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, SceneryHurtsByItsTagAndTheAirportNever) {
    Level w;
    SceneObject& jet = w.plane("Jet", 300, true);
    auto& onHit = jet.addComponent<FlightOnHit>();
    onHit.SoundOnHit = {SoundClip{"crunch"}};
    SceneObject& ground = w.object("Ground");
    ground.setTag(GetParam().otherTag);
    w.step();
    Contact c;
    c.object = &ground;
    jet.dispatchContact(c);
    EXPECT_EQ(jet.getComponent<DamageManager>()->HP, GetParam().hpAfter);
    // The hit flag must be set exactly when health was lost.
    EXPECT_EQ(onHit.hit, GetParam().hpAfter < 300);
}

// The jet starts at 300: "Scene" costs it 100, and "Enemy" shows that a tag other than "Airport"
// can also leave it unhurt.
INSTANTIATE_TEST_SUITE_P(FlightOnHit, Crash,
                         ::testing::Values(CrashCase{"Scene", 200}, CrashCase{"Airport", 300},
                                           CrashCase{"Enemy", 300}));

}  // namespace
