// The level templates as the levels use them: a player's round fired at each
// ground thing, standing on the ground, destroys it and counts it once; a jet
// flying through a repair point is repaired.

#include "content/loader.h"
#include "content/registration.h"
#include "gameplay/enemy_left.h"
#include "gameplay/level_counters.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"
#include "weapons/damage_manager.h"
#include "weapons/target.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct TemplateWorld : TestWorld {
    PhysicsWorld physics{engine()};
    ContentLoader loader{std::string(KESTREL_SOURCE_DIR) + "/assets"};
    EnemyLeft* left = nullptr;

    TemplateWorld() {
        registerAllComponents();
        auto& ground = object("Ground");
        ground.setTag("Scene");
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().size = {400, 1, 400};
        auto& counters = object("Counters");
        counters.setActive(false);
        left = &counters.addComponent<EnemyLeft>();
        left->enterTotalEnimes = 1;
        counters.addComponent<Statistics>();
        counters.addComponent<ScoreScript>().scoreobjects = {&object("Reward")};
        counters.setActive(true);
        step();
    }
    SceneObject* place(const std::string& name, Vec3 at) {
        SceneObject* tpl = loader.findTemplate(name, scene());
        EXPECT_NE(tpl, nullptr) << name;
        return tpl ? scene().spawn(*tpl, at, math::kIdentity) : nullptr;
    }
    // A round from 120 m south, level, aimed at `height` above the foot of the thing.
    void fireAt(float height) {
        ASSERT_NE(place("PlayerRound", {0, height, -120}), nullptr);
    }
};

TEST(LevelTemplates, OneRoundDestroysEachGroundThingOnceAndCountsIt) {
    struct Case { const char* name; float aimHeight; bool hitPoints; };
    for (const Case& c : {Case{"FuelTank", 3, false}, Case{"Radar", 12, false}, Case{"Hangar", 4, false},
                          Case{"GunPost", 1.5f, true}}) {
        SCOPED_TRACE(c.name);
        TemplateWorld w;
        SceneObject* thing = w.place(c.name, {0, 0, 0});
        ASSERT_NE(thing, nullptr);
        if (c.hitPoints) thing->getComponent<DamageManager>()->HP = 1;  // one round's worth
        Ref<SceneObject> alive = thing;
        w.fireAt(c.aimHeight);
        w.stepSeconds(1.0);
        EXPECT_EQ(alive.get(), nullptr) << "still standing";
        EXPECT_EQ(w.left->myenemiesleft, 0);
        EXPECT_EQ(Statistics::instance->KillEnemyCount, 1);
    }
}

TEST(LevelTemplates, RepairPointRepairsAJetFlyingThrough) {
    TemplateWorld w;
    ASSERT_NE(w.place("RepairPoint", {0, 100, 0}), nullptr);
    auto& jet = w.object("Jet");
    jet.transform().setPosition({0, 100, -80});
    auto& rb = jet.addComponent<Rigidbody>();
    rb.useGravity = false;
    jet.addComponent<BoxCollider>().size = {4, 2, 14};
    auto& dm = jet.addComponent<DamageManager>();
    dm.HP = 500;
    rb.setVelocity({0, 0, 80});
    w.stepSeconds(1.5);
    EXPECT_EQ(dm.HP, 900);
    EXPECT_GT(jet.transform().position().z, 30);  // a trigger: the jet flies on through
}

}  // namespace
