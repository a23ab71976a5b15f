/*
 * Checks how LevelManager turns the stored level number into a playable scene: which level object,
 * jet, environment and buttons are on, and where the jet stands. LevelWorld builds and wires the
 * whole scene but does not step it, so a test can still change the store or the manager's fields.
 * The first step then runs the set-up, and the assertions read the result from the manager, the
 * panels and the store. Level numbers count from 1, while the level and spawn lists count from 0.
 */
#include "gameplay/level_manager.h"

#include "gameplay_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::GameplayWorld;

namespace fake {
// Stands in for the flight cameras' set: the level set-up finds it by class name
// and calls its operation by name.
class FlightView : public Component {
public:
    int switches = 0;
    void SwitchCameras() { ++switches; }
};
}  // namespace fake

namespace {

// A scene with 24 levels and 24 spawn markers, fully wired to one LevelManager. Tests must make
// their changes before the first step, because that is when the manager reads them.
struct LevelWorld : GameplayWorld {
    LevelManager* lm = nullptr;
    std::vector<Ref<SceneObject>> levels, spawns;
    Ref<SceneObject> bullet, bulletThing, missile, missileThing, env1, env2, env3, reload, layoutReload, layoutMissile, scenePlayer;

    LevelWorld() {
        auto& root = object("LevelManager");
        for (int i = 0; i < 24; ++i) {
            levels.push_back(panel("Level" + std::to_string(i + 1)));
            auto s = panel("Spawn" + std::to_string(i + 1), true);
            // Each marker gets its own place and heading, so a jet put at the wrong one is
            // noticed. Level 9 uses index 8: position (80, 100, -8), turned 120 degrees about the
            // y axis.
            s->transform().setPosition({float(i) * 10, 100, float(-i)});
            s->transform().setRotation(math::euler(0, float(i) * 15, 0));
            spawns.push_back(s);
        }
        // Both jets, all environments and the buttons start active, unlike the levels, so set-up
        // has to switch off what the level does not use.
        bullet = panel("BulletPlayer", true);
        bulletThing = panel("BulletThings", true);
        missile = panel("MissilePlayer", true);
        missileThing = panel("MissileThings", true);
        env1 = panel("Env1", true);
        env2 = panel("Env2", true);
        env3 = panel("Env3", true);
        reload = panel("Reload", true);
        layoutReload = panel("LayoutReload", true);
        layoutMissile = panel("LayoutMissile", true);
        scenePlayer = panel("ScenePlayer", true);
        lm = &add<LevelManager>(root);
        lm->Levels = levels;
        lm->playerSpawns = spawns;
        lm->respawnPlayer = true;
        // Neither of the two jets, so a test that finds one of them in Player knows that set-up
        // replaced it.
        lm->Player = scenePlayer;
        lm->BulletPlayer = bullet;
        lm->BulletPlayerThing = bulletThing;
        lm->MissilePlayer = missile;
        lm->MissilePlayerThings = missileThing;
        lm->Environment1 = env1;
        lm->Environment2 = env2;
        lm->Environment3 = env3;
        lm->Reload = reload;
        lm->LayoutReload = layoutReload;
        lm->LayoutMissile = layoutMissile;
    }
    // Used beside a check on the expected level: a count of 1 then proves that no other level was
    // left on.
    int activeLevels() const {
        int n = 0;
        for (auto& l : levels) n += l->activeSelf() ? 1 : 0;
        return n;
    }
};

struct Row {
    int level;
    bool missileJet;
    int environment;
};

TEST(LevelManager, LevelTablePicksJetEnvironmentAndReload) {
    // The rows sit on both sides of each change. From 8 to 9 both the jet and the environment
    // change, from 16 to 17 only the environment, and from 17 on the listed odd levels fly the
    // bullet jet and the even ones the missile jet.
    const Row rows[] = {{1, true, 3},   {8, true, 3},   {9, false, 2},  {16, false, 2}, {17, false, 1},
                        {18, true, 1},  {19, false, 1}, {22, true, 1},  {23, false, 1}, {24, true, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        // Each row needs a new world, since the panels switched by one set-up would otherwise
        // carry over into the next.
        LevelWorld w;
        w.platform.setLevel(r.level);
        w.step();
        EXPECT_EQ(w.lm->currentLevel(), r.level);
        EXPECT_EQ(w.lm->Player.get(), (r.missileJet ? w.missile : w.bullet).get());
        EXPECT_EQ(GameplayWorld::on(w.missile), r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.missileThing), r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.bullet), !r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.bulletThing), !r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.reload), !r.missileJet);
        // The layout screen offers to place only what is flown.
        EXPECT_EQ(GameplayWorld::on(w.layoutReload), !r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.layoutMissile), r.missileJet);
        EXPECT_EQ(GameplayWorld::on(w.env1), r.environment == 1);
        EXPECT_EQ(GameplayWorld::on(w.env2), r.environment == 2);
        EXPECT_EQ(GameplayWorld::on(w.env3), r.environment == 3);
        EXPECT_TRUE(GameplayWorld::on(w.levels[r.level - 1]));
        EXPECT_EQ(w.activeLevels(), 1);
        const auto& spawn = w.spawns[r.level - 1]->transform();
        EXPECT_EQ(w.lm->Player->transform().position(), spawn.position());
        // A quaternion and its negation describe the same rotation, so the absolute dot product is
        // compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(w.lm->Player->transform().rotation(), spawn.rotation())), 1.0f, 1e-5f);
        EXPECT_FALSE(GameplayWorld::loggedError("LevelManager"));
    }
}

TEST(LevelManager, TestModePlaysAndStoresItsLevel) {
    LevelWorld w;
    w.platform.setLevel(12);
    w.lm->testLevel = true;
    w.lm->testLevelNum = 5;
    w.step();
    EXPECT_EQ(w.lm->currentLevel(), 5);
    // The test level also replaces the stored 12, so code that reads the store later sees level 5.
    EXPECT_EQ(w.platform.level(), 5);
    EXPECT_TRUE(GameplayWorld::on(w.levels[4]));
    EXPECT_FALSE(GameplayWorld::on(w.levels[11]));
}

TEST(LevelManager, RespawnOffKeepsThePlaceTheSceneGives) {
    LevelWorld w;
    w.platform.setLevel(9);
    // Far from the level 9 marker at (80, 100, -8), so any move to it would show.
    w.bullet->transform().setPosition({1, 2, 3});
    w.lm->respawnPlayer = false;
    w.step();
    EXPECT_EQ(w.lm->Player.get(), w.bullet.get());
    EXPECT_EQ(w.bullet->transform().position(), Vec3(1, 2, 3));
}

// A damaged or hand-edited store must not index past the level arrays.
TEST(LevelManager, StoredLevelOutsideTheTablePlaysLevelOneAndSaysSo) {
    // Covers zero, negatives, 25 as the first number past the 24 levels, and both ends of int. The
    // lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    for (int stored : {0, -3, -5, 25, 99, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE("stored " + std::to_string(stored));
        LevelWorld w;
        w.platform.setLevel(stored);
        w.step();
        EXPECT_EQ(w.lm->currentLevel(), 1);
        EXPECT_TRUE(GameplayWorld::on(w.levels[0]));
        EXPECT_EQ(w.activeLevels(), 1);
        // Level 1 flies the missile jet, so the fallback goes through the same table as a valid
        // level.
        EXPECT_EQ(w.lm->Player.get(), w.missile.get());
        EXPECT_TRUE(GameplayWorld::loggedError("stored level " + std::to_string(stored)));
        // Stored as level 1 too: the win, the unlock and Next then go as for level 1.
        EXPECT_EQ(w.platform.level(), 1);
    }
}

TEST(LevelManager, ShortSpawnListIsAnErrorNotACrash) {
    LevelWorld w;
    w.platform.setLevel(20);
    // Leaves indexes 0 to 9, while level 20 needs index 19. The level list keeps its 24 entries,
    // so the level itself must still open and only the move to a marker is skipped.
    w.lm->playerSpawns.resize(10);
    w.scenePlayer->transform().setPosition({7, 7, 7});
    w.missile->transform().setPosition({7, 7, 7});
    w.step();
    EXPECT_TRUE(GameplayWorld::on(w.levels[19]));
    EXPECT_EQ(w.missile->transform().position(), Vec3(7, 7, 7));
    EXPECT_TRUE(GameplayWorld::loggedError("no spawn marker for level 20"));
}

}  // namespace

namespace {

TEST(LevelManager, CameraButtonSwitchesTheScenesCameraSet) {
    // The manager looks up the class and its operation by name, so both must be registered before
    // the step that runs the set-up.
    TypeBuilder<fake::FlightView>(detail::typeSlot<fake::FlightView>())
        .op("SwitchCameras", &fake::FlightView::SwitchCameras);
    LevelWorld w;
    auto& view = w.add<fake::FlightView>(w.object("Cameras"));
    w.step();
    // Stops the test here if the lookup failed, as the switch count below would then mean nothing.
    ASSERT_EQ(w.lm->view(), &view);
    w.lm->ChangeVieew();
    w.lm->ChangeVieew();
    EXPECT_EQ(view.switches, 2);
}

TEST(LevelManager, CameraButtonWithoutACameraSetDoesNothing) {
    LevelWorld w;
    // No camera set is in this scene, so the lookup ends with null and the button call has to cope
    // with that.
    w.step();
    w.lm->ChangeVieew();
    EXPECT_EQ(w.lm->view(), nullptr);
}

}  // namespace
