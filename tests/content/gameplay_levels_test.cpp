// The GamePlay scene's 24 levels as a player meets them: every level counts what
// it can destroy, stands its ground things on the world it is flown in, starts
// the jet clear of the hills, and its world's hills hurt while its runway does not.

#include "content/loader.h"
#include "content/registration.h"
#include "content/terrain_shape.h"
#include "flight/enemy_spawner.h"
#include "gameplay/enemy_left.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/damage_manager.h"
#include "weapons/target.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct LevelWorld : TestWorld {
    PhysicsWorld physics{engine()};
    PrefStore store;
    std::unique_ptr<ContentLoader> loader;
    int level;

    explicit LevelWorld(int n) : level(n) {
        registerAllComponents();
        store.setInt("level", n);
        store.setInt("levelUnlock", n);
        loader = std::make_unique<ContentLoader>(std::string(KESTREL_SOURCE_DIR) + "/assets");
        for (const auto& e : loader->loadTemplates(scene())) ADD_FAILURE() << e;
        loader->registerScenes(engine().scenes());
        for (const char* other : {"MainMenu", "LoadingScene"})
            if (!engine().scenes().has(other)) engine().scenes().add(other, [](Scene&) { return true; });
        EXPECT_TRUE(engine().scenes().loadNow(scene(), "GamePlay"));
        step();
    }
    SceneObject* at(const std::string& path) const { return scene().findIncludingInactive(path); }
    Scene& scene() const { return Engine::current().scene(); }
    SceneObject* levelObject() const { return at("Levels/Level" + std::to_string(level)); }
    // The world the level is flown in: the shown environment's terrain.
    const TerrainShape* terrain() const {
        const TerrainShape* found = nullptr;
        for (const char* env : {"Environment1", "Environment2", "Environment3"}) {
            SceneObject* e = at(env);
            if (e && e->activeSelf()) {
                EXPECT_EQ(found, nullptr) << "two environments shown";
                found = e->getComponentInChildren<TerrainShape>();
            }
        }
        return found;
    }
    SceneObject* jet() const {
        LevelManager* lm = scene().findObjectOfType<LevelManager>();
        return lm ? lm->Player.get() : nullptr;
    }
};

// The ground under (x, z): the first scenery or airfield a ray from high above meets,
// through any jet that happens to fly there. -1e9 for none.
float rayDown(float x, float z, SceneObject** hit = nullptr) {
    Vec3 from{x, 3000, z};
    for (int i = 0; i < 8; ++i) {
        RaycastHit h;
        if (!physics::raycast(from, {0, -1, 0}, h, 6000)) break;
        if (h.object && (h.object->compareTag("Scene") || h.object->compareTag("Airport"))) {
            if (hit) *hit = h.object;
            return h.point.y;
        }
        from = h.point + Vec3(0, -0.05f, 0);
    }
    return -1e9f;
}

TEST(GameplayLevels, EveryLevelCountsWhatItCanDestroyAndSitsOnItsWorld) {
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        LevelWorld w(n);
        SceneObject* lv = w.levelObject();
        ASSERT_NE(lv, nullptr);
        ASSERT_TRUE(lv->activeInHierarchy());
        const TerrainShape* ground = w.terrain();
        ASSERT_NE(ground, nullptr);
        EnemyLeft* left = lv->getComponent<EnemyLeft>();
        ASSERT_NE(left, nullptr);

        // What the player can destroy: aircraft and gun posts with hit points, ground targets.
        int destroyable = 0;
        for (SceneObject* o : w.scene().findObjectsWithTag("Enemy"))
            if (o->isChildOf(lv) && o->getComponent<DamageManager>()) ++destroyable;
        for (SceneObject* o : w.scene().findObjectsWithTag("Target"))
            if (o->isChildOf(lv) && o->getComponent<Target>() && !o->getComponent<Target>()->IsPlayer) ++destroyable;
        EXPECT_EQ(static_cast<int>(left->enemies.size()), destroyable);
        for (const auto& e : left->enemies) EXPECT_NE(e.get(), nullptr);
        auto spawners = lv->getComponentsInChildren<EnemySpawner>();
        if (left->enterTotalEnimes > destroyable) {
            // The rest must come from reinforcements that keep coming.
            ASSERT_FALSE(spawners.empty()) << left->enterTotalEnimes << " to destroy, " << destroyable << " placed";
            EXPECT_TRUE(spawners[0]->Enabled);
            EXPECT_FALSE(spawners[0]->Objectman.empty());
        } else {
            EXPECT_EQ(left->enterTotalEnimes, destroyable);
        }

        // Ground things stand on the surface of the world that is shown, not on another one's.
        for (SitOnTerrain* s : lv->getComponentsInChildren<SitOnTerrain>()) {
            SCOPED_TRACE(s->object().path());
            EXPECT_EQ(s->world, ground->world);
            const Vec3 p = s->transform().position();
            const float under = terrainHeight(ground->world, p.x, p.z) + s->offset;
            EXPECT_LE(p.y, under + 0.01f);
            EXPECT_GT(p.y, under - 4.0f);  // down the slope to its lowest corner at most
        }
        // Fighters and the jet start clear of the hills below them.
        SceneObject* jet = w.jet();
        ASSERT_NE(jet, nullptr);
        EXPECT_TRUE(jet->activeInHierarchy());
        const Vec3 jp = jet->transform().position();
        EXPECT_GT(jp.y - terrainHeight(ground->world, jp.x, jp.z), 100.0f);
        for (SceneObject* o : w.scene().findObjectsWithTag("Enemy"))
            if (o->isChildOf(lv) && o->getComponent<Rigidbody>()) {
                const Vec3 p = o->transform().position();
                EXPECT_GT(p.y - terrainHeight(ground->world, p.x, p.z), 60.0f) << o->path();
            }
    }
}

// The ten staged tips a level shows fit what is in it: the missile tip only with
// the missile jet, RELOAD only where the jet has one, ground targets, gun posts,
// a repair point and reinforcements only where the level has them.
TEST(GameplayLevels, EveryLevelsTipsFitIt) {
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        LevelWorld w(n);
        SceneObject* lv = w.levelObject();
        ASSERT_NE(lv, nullptr);
        bool targets = false, gunPosts = false, repair = false;
        for (const auto& c : lv->children()) {
            const std::string& name = c->name();
            targets |= name.rfind("Target", 0) == 0;
            gunPosts |= name.rfind("GunPost", 0) == 0;
            repair |= name == "RepairPoint";
        }
        const bool reinforcements = !lv->getComponentsInChildren<EnemySpawner>().empty();
        SceneObject* reload = w.at("GameplayScreens/pnGamePlay/Reload");
        ASSERT_NE(reload, nullptr);
        const bool missileJet = w.jet() && w.jet()->name() == "MissilePlayer";

        std::set<std::string> tips;
        for (int k = 1; k <= 10; ++k) {
            SceneObject* panel = w.at("GameplayScreens/pnGamePlay/Stages/Stage" + std::to_string(k));
            ASSERT_NE(panel, nullptr);
            const Text* t = panel->getComponent<Text>();
            ASSERT_NE(t, nullptr);
            ASSERT_FALSE(t->text.empty());
            tips.insert(t->text);
            auto says = [&](const char* word) { return t->text.find(word) != std::string::npos; };
            EXPECT_TRUE(!says("MISSILE") || missileJet) << t->text;
            EXPECT_TRUE(!says("RELOAD") || reload->activeSelf()) << t->text;
            EXPECT_TRUE(!says("Ground targets") || targets) << t->text;
            EXPECT_TRUE(!says("Gun posts") || gunPosts) << t->text;
            EXPECT_TRUE(!says("repair") || repair) << t->text;
            EXPECT_TRUE(!says("on their way") || reinforcements) << t->text;
        }
        EXPECT_EQ(tips.size(), 10u);
    }
}

// A jet that comes down on the runway keeps its hit points; one that flies into
// the hills is lost with the game, in each of the three worlds.
TEST(GameplayLevels, HillsHurtAndTheRunwayDoesNot) {
    for (int n : {1, 9, 17}) {
        SCOPED_TRACE("level " + std::to_string(n));
        LevelWorld w(n);
        const TerrainShape* ground = w.terrain();
        ASSERT_NE(ground, nullptr);
        SceneObject* hit = nullptr;
        const float runway = rayDown(0, 100, &hit);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->compareTag("Airport")) << hit->path();

        // The steepest sample of the world's hills, away from the airfield.
        Vec2 hill{600, 600};
        for (float x = -1200; x <= 1200; x += 100)
            for (float z = -1200; z <= 1200; z += 100)
                if (std::abs(x) > 300 && terrainHeight(ground->world, x, z) > terrainHeight(ground->world, hill.x, hill.y))
                    hill = {x, z};
        const float hillY = rayDown(hill.x, hill.y, &hit);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->compareTag("Scene")) << hit->path();
        EXPECT_NEAR(hillY, terrainHeight(ground->world, hill.x, hill.y), 0.05f);

        SceneObject* jet = w.jet();
        ASSERT_NE(jet, nullptr);
        auto* dm = jet->getComponent<DamageManager>();
        auto* rb = jet->getComponent<Rigidbody>();
        ASSERT_TRUE(dm && rb);
        const int hp = dm->HP;
        // Set down with its belly (1 m below its middle) just touching the surface.
        auto setDown = [&](float x, float y, float z) {
            jet->transform().setPosition({x, y + 0.9f, z});
            rb->setVelocity({0, -5, 0});
            w.step(3);
        };
        setDown(0, runway, 100);
        EXPECT_EQ(dm->HP, hp);
        EXPECT_FALSE(GameManager::instance->isGameOverCalled());
        Ref<SceneObject> alive = jet;
        setDown(hill.x, hillY, hill.y);
        EXPECT_EQ(alive.get(), nullptr);
        EXPECT_TRUE(GameManager::instance->isGameOverCalled());
    }
}

}  // namespace
