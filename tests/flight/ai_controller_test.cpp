/*
 * Runs AIController and AILook in small scenes where a fake weapon records the shots and, with no
 * rigid body, the planes hold still, so ranges and angles stay as placed. PilotWorld supplies one
 * pilot; a test places a target, runs the pending starts, then calls a single method or steps
 * frames. Chance is settled by reseeding Random just before the draw that matters. CrowdWorld
 * plays one seeded battle twice, once with the grid scan and once with the full walk, and the two
 * logs must agree line by line.
 */
#include "content/registration.h"
#include "flight/ai_controller.h"
#include "flight/fake_flight_platform.h"
#include "flight/flight_system.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

// The first seed whose first Random::range(0, 100) draw is `r`, so a case can
// make one draw come out as it needs.
uint64_t seedDrawing(int r) {
    // There is no upper bound, so a value that the range cannot produce would loop for ever. The
    // search leaves the generator one draw past the match, so the caller has to seed again with
    // the returned value.
    for (uint64_t s = 1;; ++s) {
        Random::seed(s);
        if (Random::range(0, 100) == r) return s;
    }
}

// A pilot at the origin facing +z, started, with a battle centre at the origin.
struct PilotWorld : TestWorld {
    PilotWorld() { registerAllComponents(); }
    // Has to stay ahead of the members below: its constructor registers the components and
    // installs the fake before any of them calls addComponent. The body of PilotWorld's own
    // constructor runs only after all members are built.
    FakeFlightPlatform fp;
    SceneObject& centre = object("Centre");
    BattleCenter& bc = centre.addComponent<BattleCenter>();
    SceneObject& plane = object("Enemy plane");
    FlightSystem& flight = plane.addComponent<FlightSystem>();
    FakeWeapon& weapon = plane.addComponent<FakeWeapon>();
    AIController& ai = plane.addComponent<AIController>();

    SceneObject& target(Vec3 at, const char* tag = "Player") {
        SceneObject& o = object("Target");
        o.setTag(tag);
        o.transform().setPosition(at);
        return o;
    }
    // Runs the starts without stepping a frame, so a test can make the first update() call itself.
    // It overwrites TargetTag, which is why a test that hunts another tag steps the world instead.
    void started() {
        ai.TargetTag = {"Player"};
        engine().scene().runPendingStarts();
    }
};

TEST(AIController, StartTakesTheAutoPilotAndTheBattleCentre) {
    PilotWorld w;
    w.started();
    EXPECT_TRUE(w.flight.AutoPilot);
    EXPECT_FALSE(w.flight.FollowTarget);
    EXPECT_EQ(w.ai.CenterOfBattle.get(), &w.bc);
    EXPECT_EQ(w.ai.AIstate, AIState::Patrol);
}

TEST(AIController, ShootTargetByRangeAndCone) {
    // `result` is the return value and is separate from `fires`: with a draw of 81 no shot leaves,
    // yet shootTarget still returns true because the target is lined up.
    struct Case {
        const char* name;
        Vec3 at;
        int draw;  // the firing draw
        bool fires;
        bool result;
        AIState after;
    };
    // The last case lies almost square to the nose: {200, 0, 10} has a cosine of 10 / 200.25,
    // about 0.05, so even a draw of 10 that would fire must not.
    const Case cases[] = {
        {"250 ahead, in the cone", {0, 0, 250}, 10, true, true, AIState::Patrol},
        {"90 ahead: fires and breaks off", {0, 0, 90}, 10, true, true, AIState::TurnPosition},
        {"draw 80 fires with AttackRate 80", {0, 0, 250}, 80, true, true, AIState::Patrol},
        {"draw 81 does not", {0, 0, 250}, 81, false, true, AIState::Patrol},
        {"beside the nose: no fire, false", {200, 0, 10}, 10, false, false, AIState::Patrol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PilotWorld w;
        w.started();
        // Seeded after started(), so that nothing drawn during the start can use up the chosen
        // value before shootTarget asks for it.
        Random::seed(seedDrawing(c.draw));
        EXPECT_EQ(w.ai.shootTarget(c.at), c.result);
        EXPECT_EQ(w.weapon.launches.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(w.ai.AIstate, c.after);
        // Attacking means lined up and staying on course. The target at 250 gives true even when
        // draw 81 holds the shot back; the one at 90 fires but gives false, because the pilot has
        // already turned away.
        EXPECT_EQ(w.ai.isAttacking(), c.result && c.after == AIState::Patrol);
    }
}

TEST(AIController, OutOfRangeSpeedsUpAndNeverBreaksOff) {
    PilotWorld w;
    SceneObject& t = w.target({0, 0, 301});
    w.started();
    w.step(1);  // without a rigid body the plane holds still: the target stays 301 ahead
    w.ai.Target = &t;
    w.ai.AIstate = AIState::Attacking;
    // Read just before the call, so that the rise can only come from shootTarget itself and not
    // from the frame stepped earlier.
    float move = w.flight.moveSpeed();
    EXPECT_TRUE(w.ai.shootTarget({0, 0, 301}));
    EXPECT_GT(w.flight.moveSpeed(), move);  // drawn towards SpeedMax
    EXPECT_TRUE(w.weapon.launches.empty());
    // 10 s in Attacking without a break-off.
    for (int i = 0; i < 500; ++i) {
        // Ten seconds outlast the seven after which a pilot with a target in range but no aim
        // gives up, so this shows that the limit does not apply to a chase out of range.
        w.step(1);
        ASSERT_EQ(w.ai.AIstate, AIState::Attacking) << "frame " << i;
    }
    EXPECT_TRUE(w.weapon.launches.empty());
}

TEST(AIController, NoAimForSevenSecondsBreaksOff) {
    PilotWorld w;
    SceneObject& t = w.target({0, 0, -200});  // behind, in range: never in the cone
    w.started();
    // Without a rigid body the plane holds still, so the geometry stays.
    w.ai.Target = &t;
    w.ai.AIstate = AIState::Attacking;
    w.step(1);
    // Read with no frame between it and the timer reset below, so both clocks start from the same
    // moment.
    double entered = Time::time();
    w.ai.gotoCenter();  // resets the state timer
    // Target and state are set again after gotoCenter(), so that the timed stretch begins as an
    // attack on a target behind the pilot.
    w.ai.Target = &t;
    w.ai.AIstate = AIState::Attacking;
    while (w.ai.AIstate == AIState::Attacking && Time::time() < entered + 10) w.step(1);
    EXPECT_EQ(w.ai.AIstate, AIState::TurnPosition);
    // The tolerance of 0.05 s is two and a half frames of 0.02 s, enough for the frame on which
    // the limit is noticed.
    EXPECT_NEAR(Time::time() - entered, 7.0, 0.05);
}

TEST(AIController, LeashSendsThePilotBackToTheCentre) {
    PilotWorld w;
    // The centre is moved away and the plane stays at the origin, which puts the pilot 1001 from
    // it without any flying.
    w.centre.transform().setPosition({0, 0, -1001});
    // The target is 250 straight ahead, a range and angle at which the pilot may fire, so the
    // leash has to win over a good shot.
    SceneObject& t = w.target({0, 0, 250});
    w.started();
    w.ai.Target = &t;
    w.ai.AIstate = AIState::Attacking;
    w.ai.update();
    EXPECT_EQ(w.ai.AIstate, AIState::Idle);
    EXPECT_FALSE(w.ai.Target);
    EXPECT_EQ(w.flight.PositionTarget, Vec3(0, 0, -1001));
}

TEST(AIController, IdleReturnsToPatrolWithinFlyDistance) {
    PilotWorld w;
    w.started();
    w.ai.AIstate = AIState::Idle;
    // The distance is measured to PositionTarget, not to the battle centre: the centre lies at the
    // plane's own position here, yet the pilot stays Idle at 1001. Exactly 1000 already counts as
    // arrived.
    w.flight.PositionTarget = {0, 0, 1001};
    w.ai.update();
    EXPECT_EQ(w.ai.AIstate, AIState::Idle);
    w.flight.PositionTarget = {0, 0, 1000};
    w.ai.update();
    EXPECT_EQ(w.ai.AIstate, AIState::Patrol);
}

TEST(AIController, TurnPositionAgainstAStaticTargetZeroesTheClimbTurnForGood) {
    PilotWorld w;
    SceneObject& t = w.target({0, 0, 250});
    w.started();
    w.ai.Target = &t;
    w.ai.TargetBehaviorCal();  // remembers the position: the target is static from now on
    EXPECT_EQ(w.ai.targetBehavior(), TargetBehavior::Moving);
    // turnPosition() draws its direction, and a climb turn that is zero from the outset would
    // prove nothing. Seeds are tried until one gives a climb, and the assertion after the loop
    // catches the case where none of the 99 did.
    for (uint64_t s = 1; s < 100; ++s) {
        Random::seed(s);
        w.ai.turnPosition();
        if (w.ai.turnDirection().y != 0) break;
    }
    ASSERT_NE(w.ai.turnDirection().y, 0.0f);
    // update() moves the point on from where it was, so the old position is needed to work out the
    // step.
    Vec3 before = w.flight.PositionTarget;
    w.ai.update();
    EXPECT_EQ(w.ai.targetBehavior(), TargetBehavior::Static);
    EXPECT_EQ(w.ai.turnDirection().y, 0.0f);
    // The point runs ahead along nose + turn by Speed and climbs by Speed / 2.
    Vec3 d = w.ai.turnDirection();
    Vec3 expected = before + (Vec3(0, 0, 1) + d) * 50.0f;
    expected.y = before.y + 25.0f;
    EXPECT_NEAR(math::distance(w.flight.PositionTarget, expected), 0.0f, 1e-4f);
    t.transform().setPosition({0, 3, 250});  // moves again: the zero stays
    w.ai.update();
    // Raising the target by 3 is enough to class it as Flying, so the behaviour is judged anew
    // while the turn keeps its zero.
    EXPECT_EQ(w.ai.targetBehavior(), TargetBehavior::Flying);
    EXPECT_EQ(w.ai.turnDirection().y, 0.0f);
}

TEST(AIController, TurnPositionReturnsToAttackingAfterSevenSeconds) {
    PilotWorld w;
    SceneObject& t = w.target({0, 0, 2000});
    w.started();
    w.ai.Target = &t;
    w.ai.turnPosition();
    // No frame passes between the turn and this reading, so the seven seconds are counted from the
    // turn itself.
    double entered = Time::time();
    while (w.ai.AIstate == AIState::TurnPosition && Time::time() < entered + 10) w.step(1);
    EXPECT_EQ(w.ai.AIstate, AIState::Attacking);
    EXPECT_NEAR(Time::time() - entered, 7.0, 0.05);
}

TEST(AIController, PatrolLocksOnALuckyDrawAndNeverOnItself) {
    PilotWorld w;
    // The plane carries the very tag it hunts, which makes it a candidate in its own scan.
    w.plane.setTag("Enemy");
    SceneObject& t = w.target({0, 0, 2000}, "Enemy");
    w.ai.TargetTag = {"Enemy"};
    w.step(2);  // locks need now > start + TimeToLock
    // The two frames above may already have locked the target by chance, so the pilot is put back
    // to an empty patrol before the seeded draws.
    w.ai.Target.reset();
    w.ai.AIstate = AIState::Patrol;
    Random::seed(seedDrawing(80));  // 80: below 81, no lock
    w.ai.update();
    EXPECT_FALSE(w.ai.Target);
    Random::seed(seedDrawing(81));
    w.ai.update();
    EXPECT_EQ(w.ai.Target.get(), &t);
    EXPECT_EQ(w.ai.AIstate, AIState::Attacking);
    EXPECT_TRUE(w.flight.FollowTarget);
    // FakeWeapon has two launchers unless told otherwise, so the drawn weapon has to be 0 or 1.
    EXPECT_GE(w.ai.WeaponSelected, 0);
    EXPECT_LT(w.ai.WeaponSelected, 2);
    // Over many frames the pilot never takes its own plane.
    for (int i = 0; i < 200; ++i) {
        // Without clearing both, the pilot would keep its first target and later rounds would not
        // scan again.
        w.ai.Target.reset();
        w.ai.AIstate = AIState::Patrol;
        w.ai.update();
        ASSERT_NE(w.ai.Target.get(), &w.plane);
    }
}

TEST(AIController, TimeToLockHoldsBackTheFirstLock) {
    PilotWorld w;
    w.target({0, 0, 2000});
    w.ai.TimeToLock = 1;
    w.started();
    w.stepSeconds(0.9);
    EXPECT_FALSE(w.ai.Target);
    // The wait ends at about 1 s, which leaves some 45 frames of drawing; the chance that all of
    // them miss is 0.81 to the power 45, below one in ten thousand.
    w.stepSeconds(1.0);  // 19 % per frame: locked well within 50 frames
    EXPECT_TRUE(w.ai.Target);
}

TEST(AIController, LostTargetReturnsToPatrol) {
    PilotWorld w;
    SceneObject& t = w.target({0, 0, 250});
    w.started();
    w.ai.Target = &t;
    w.ai.AIstate = AIState::Attacking;
    w.scene().destroy(&t);
    // A destroyed object leaves at the end of a frame, so a whole frame has to pass before the
    // update that must find the target gone.
    w.step(1);
    w.ai.update();
    EXPECT_EQ(w.ai.AIstate, AIState::Patrol);
}

TEST(AIController, FloorKeepsTheAimAboveTheCentre) {
    PilotWorld w;
    w.centre.transform().setPosition({0, 100, 0});
    w.started();
    w.flight.PositionTarget = {0, 20, 50};
    w.ai.update();
    EXPECT_FLOAT_EQ(w.flight.PositionTarget.y, 100.0f);
    w.bc.FixedFloor = false;
    // Set again because the first update raised the point to 100; without this the second check
    // would start from the corrected height.
    w.flight.PositionTarget = {0, 20, 50};
    w.ai.update();
    EXPECT_FLOAT_EQ(w.flight.PositionTarget.y, 20.0f);
}

TEST(AIController, WithoutFlightModelDoesNothing) {
    PilotWorld w;
    SceneObject& bare = w.object("Bare");
    auto& ai = bare.addComponent<AIController>();
    ai.TargetTag = {"Player"};
    w.target({0, 0, 10});
    // Fifty frames at 19 % each would almost surely lock a target this close, so an empty Target
    // means that the pilot did not scan at all.
    w.step(50);
    EXPECT_FALSE(ai.Target);
    EXPECT_EQ(ai.AIstate, AIState::Patrol);
}

TEST(AILook, FiresWhilePointingAndRetargetsEveryThreeSeconds) {
    PilotWorld w;
    SceneObject& post = w.object("Gun post");
    FakeWeapon& gun = post.addComponent<FakeWeapon>();
    gun.launchers = 1;
    auto& look = post.addComponent<AILook>();
    look.TargetTag = {"Player"};
    // Added before the near one, so that taking whichever target comes first in the scene would
    // fail the check.
    SceneObject& far = w.target({0, 0, 500});
    SceneObject& near = w.target({0, 0, 100});  // straight ahead: cosine 1
    w.step(1);
    EXPECT_EQ(look.currentTarget(), &near);
    w.stepSeconds(2.9);
    EXPECT_EQ(gun.launches.size(), 145u);  // every frame after the one that took it
    EXPECT_EQ(gun.launches.front(), 0);
    w.stepSeconds(0.2);
    // 3 s after taking it the target was dropped for one frame and taken again.
    EXPECT_EQ(look.currentTarget(), &near);
    // Ten more frames would make 155 shots if the gun fired on each; the frame spent without a
    // target keeps the count below that.
    EXPECT_LT(gun.launches.size(), 155u);
    (void)far;
}

TEST(AILook, TurnsTowardsATargetOffTheNoseAndHoldsFireUntilAimed) {
    PilotWorld w;
    SceneObject& post = w.object("Gun post");
    FakeWeapon& gun = post.addComponent<FakeWeapon>();
    auto& look = post.addComponent<AILook>();
    look.TargetTag = {"Player"};
    w.target({100, 0, 0});  // 90 degrees right
    // One frame takes the target and the next would already fire if aim were not checked, as it
    // does for the target straight ahead in the test before.
    w.step(2);
    EXPECT_TRUE(gun.launches.empty());
    w.stepSeconds(1.5);
    // A cosine of 0.9 is about 26 degrees, so the post has turned through most of the 90 within
    // 1.5 s.
    EXPECT_GT(math::dot(post.transform().forward(), Vec3(1, 0, 0)), 0.9f);
    EXPECT_FALSE(gun.launches.empty());
}

}  // namespace

namespace {

// A crowd of pilots hunting each other and a player, placed from a seed: each pilot's
// patrol scan (the scene's grid) must leave everything as the walk of every object
// does: the same lock draws in the same order (the random stream ends in the same
// place), the same target, state, weapon, shots, speed and last cosine.
struct CrowdWorld : TestWorld {
    FakeFlightPlatform fp;
    std::vector<AIController*> pilots;
    std::vector<SceneObject*> all;

    // Placement draws from the stream seeded here, in a fixed order, so two worlds built from
    // equal arguments start out alike. A draw added for one kind of run only would break the
    // comparison.
    CrowdWorld(uint64_t seed, int n, float spread, float distanceLock) : TestWorld(seed) {
        registerAllComponents();
        object("Centre").addComponent<BattleCenter>();
        SceneObject& player = object("Player");
        player.setTag("Player");
        player.transform().setPosition({Random::range(-spread, spread), 300, Random::range(-spread, spread)});
        all.push_back(&player);
        for (int i = 0; i < n; ++i) {
            SceneObject& o = object(fmt::format("Pilot {}", i));
            o.setTag("Enemy");
            o.addComponent<FlightSystem>();
            o.addComponent<FakeWeapon>().launchers = 1 + i % 3;
            auto& ai = o.addComponent<AIController>();
            ai.TargetTag = {"Enemy", "Player"};
            ai.TimeToLock = i % 4 == 0 ? 100.0f : 0.0f;  // some still waiting to lock
            // Pilots with an even index have no limit on lock distance, so the grid scan also has
            // to match the walk where every object is within reach.
            ai.DistanceLock = i % 2 ? distanceLock : std::numeric_limits<float>::max();
            ai.DistanceAttack = 350 + 10 * static_cast<float>(i % 5);
            o.transform().setPositionAndRotation(
                {Random::range(-spread, spread), Random::range(200.0f, 400.0f), Random::range(-spread, spread)},
                math::euler(0, Random::range(0.0f, 360.0f), 0));
            pilots.push_back(&ai);
            all.push_back(&o);
        }
        engine().scene().runPendingStarts();
        step(1);
    }

    // Rounds of: some pilots lose their targets, a few die, everyone moves, every
    // pilot scans. Returns each pilot's state after each scan, as text.
    std::vector<std::string> run(bool grid) {
        std::vector<std::string> out;
        for (int round = 0; round < 6; ++round) {
            for (AIController* ai : pilots)
                if (Random::range(0, 3) == 0) ai->Target.reset();
            // Index 0 is the player, so starting at 3 spares it; with 30 pilots the indexes 3, 12,
            // 21 and 30 go. The dying are still in the scene during this round's scans, so both
            // scans have to treat them alike.
            if (round == 2)
                for (size_t i = 3; i < all.size(); i += 9) scene().destroy(all[i]);
            for (AIController* ai : pilots) {
                if (ai->object().destroying()) continue;
                grid ? ai->targetScan() : ai->scanEveryObject();
                auto& w = *ai->object().getComponent<FakeWeapon>();
                // The `a` format prints floats exactly, so a difference in the last bit shows. The
                // closing draw records the place in the random stream: one draw more or less in a
                // scan changes it.
                out.push_back(fmt::format("{} target {} state {} weapon {} shots {} speed {:a} dot {:a} since {} turn {} {} {} "
                                          "next draw {}",
                                          ai->object().name(), ai->Target ? ai->Target->name() : "none", static_cast<int>(ai->AIstate),
                                          ai->WeaponSelected, w.launches.size(), ai->flightSystem()->moveSpeed(),
                                          ai->lastDot(), ai->stateTime(), ai->turnDirection().x, ai->turnDirection().y,
                                          ai->turnDirection().z, Random::range(0, 1000000)));
            }
            // The destroyed go at the frame's end.
            std::erase_if(pilots, [](AIController* ai) { return ai->object().destroying(); });
            // Both lists hold plain pointers, so the dying are dropped while they can still be
            // asked, before step() ends the frame.
            std::erase_if(all, [](SceneObject* o) { return o->destroying(); });
            for (SceneObject* o : all)
                o->transform().setPosition(o->transform().position() +
                                           Vec3(Random::range(-150.0f, 150.0f), 0, Random::range(-150.0f, 150.0f)));
            step(1);
        }
        return out;
    }
};

TEST(AIController, PatrolScanThroughTheGridMatchesTheWalkOfEveryObject) {
    struct Case {
        const char* name;
        uint64_t seed;
        int pilots;
        float spread;
        float distanceLock;
    };
    const Case cases[] = {
        {"a dense battle", 21, 120, 900.0f, 500.0f},
        {"a wide battle", 22, 200, 5000.0f, 1000.0f},
        {"within reach of each other", 23, 30, 200.0f, 300.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> walk, grid;
        {
            // Each world lives in its own block, because the random stream and the installed
            // platform are shared by the whole process; the first world has to be gone before the
            // second is built.
            CrowdWorld w(k.seed, k.pilots, k.spread, k.distanceLock);
            walk = w.run(false);
        }
        {
            CrowdWorld w(k.seed, k.pilots, k.spread, k.distanceLock);
            grid = w.run(true);
        }
        ASSERT_EQ(grid.size(), walk.size());
        for (size_t i = 0; i < walk.size(); ++i) ASSERT_EQ(grid[i], walk[i]) << "scan " << i;
    }
}

}  // namespace
