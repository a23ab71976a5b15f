// A small headless battle on the real physics: a spawner brings in enemy
// pilots that patrol, chase, fire at and break off from a circling player jet,
// and stay on their leash around the battle centre.

#include "content/registration.h"
#include "flight/ai_controller.h"
#include "flight/enemy_spawner.h"
#include "flight/fake_flight_platform.h"
#include "flight/flight_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

TEST(Battle, PilotsPatrolChaseFireAndBreakOffAroundTheCentre) {
    registerAllComponents();
    TestWorld w(11);
    FakeFlightPlatform fp;
    PhysicsWorld physics(w.engine());
    Scene& s = w.scene();
    s.createObject("Battle centre").transform().setPosition({0, 200, 0});
    s.find("Battle centre")->addComponent<BattleCenter>();

    SceneObject& tpl = s.createTemplate("Fighter");
    tpl.addComponent<Rigidbody>().useGravity = false;
    tpl.addComponent<SphereCollider>().radius = 2;
    tpl.addComponent<FlightSystem>();
    tpl.addComponent<FakeWeapon>();
    auto& pilot = tpl.addComponent<AIController>();
    pilot.TargetTag = {"Player"};
    pilot.FlyDistance = 1000;

    SceneObject& sp = w.object("Spawner");
    sp.transform().setPosition({0, 200, -600});
    auto& spawner = sp.addComponent<EnemySpawner>();
    spawner.Objectman = {Ref<SceneObject>(&tpl)};
    spawner.enemyCount = 12;
    spawner.timeSpawn = 0.5f;

    // The player circles the centre in manual flight with a steady turn.
    SceneObject& player = w.object("Player jet");
    player.setTag("Player");
    player.transform().setPosition({0, 200, 300});
    player.addComponent<Rigidbody>().useGravity = false;
    player.addComponent<SphereCollider>().radius = 2;
    FlightSystem& pf = player.addComponent<FlightSystem>();
    pf.Speed = 40;

    std::map<const AIController*, std::set<AIState>> seen;
    for (int frame = 0; frame < 50 * 40; ++frame) {  // 40 s
        pf.yaw = 0.4f;  // degrees per step: a wide circle
        w.step(1);
        for (AIController* ai : s.findObjectsOfType<AIController>()) {
            seen[ai].insert(ai->AIstate);
            Vec3 p = ai->transform().position();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            // The leash turns a pilot back at 1000; it overshoots while it turns.
            ASSERT_LT(math::distance(p, Vec3(0, 200, 0)), 2000.0f);
        }
    }
    EXPECT_EQ(s.countWithTag("Enemy"), 12u);
    int attacked = 0, brokeOff = 0, fired = 0;
    for (AIController* ai : s.findObjectsOfType<AIController>()) {
        attacked += seen[ai].count(AIState::Attacking) > 0;
        brokeOff += seen[ai].count(AIState::TurnPosition) > 0;
        fired += !ai->object().getComponent<FakeWeapon>()->launches.empty();
    }
    EXPECT_EQ(attacked, 12);  // every pilot locked the player
    EXPECT_GE(brokeOff, 6);
    EXPECT_GE(fired, 6);
}

}  // namespace
