/*
 * Checks when, where and how many copies EnemySpawner makes, by stepping a scene of 0.02 s frames
 * and counting objects with the Enemy tag. SpawnerWorld sets up the template and the spawner; each
 * test then changes the spawner's fields through the kept pointer before it steps.
 */
#include "flight/enemy_spawner.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <set>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct SpawnerWorld : TestWorld {
    SceneObject& tpl = scene().createTemplate("Plane");
    EnemySpawner* spawner = nullptr;

    explicit SpawnerWorld(int count, int radius = 10) {
        tpl.setTag("Targets");  // the copy must take the spawner's tag, not this
        auto& o = object("Spawner");
        o.transform().setPosition({100, 50, -20});
        auto s = std::make_unique<EnemySpawner>();
        s->Objectman = {Ref<SceneObject>(&tpl)};
        s->enemyCount = count;
        s->radius = radius;
        // Taken before the move below hands ownership to the object; the pointer is valid only as
        // long as that object keeps the component.
        spawner = s.get();
        o.addComponent(std::move(s), componentTypeOf<EnemySpawner>());
    }
    size_t enemies() { return scene().countWithTag("Enemy"); }
};

TEST(EnemySpawner, SpawnsOneCopyPerIntervalUpToTheCount) {
    SpawnerWorld w(3);
    w.stepSeconds(3.0);  // the first spawn needs more than timeSpawn since start
    EXPECT_EQ(w.enemies(), 0u);
    w.step(2);
    EXPECT_EQ(w.enemies(), 1u);  // at 3.04 s: the start was at 0.02 s
    w.stepSeconds(3.0);
    EXPECT_EQ(w.enemies(), 1u);  // 6.04 s is not more than 3.04 + 3
    w.step();
    EXPECT_EQ(w.enemies(), 2u);
    // Thirty seconds would be time for about ten more copies at one every three seconds, so only
    // the count can stop it at three.
    w.stepSeconds(30.0);
    EXPECT_EQ(w.enemies(), 3u);  // never more than enemyCount, whatever the wait
    for (SceneObject* e : w.scene().findObjectsWithTag("Enemy")) {
        EXPECT_EQ(e->name(), "Plane");
        EXPECT_TRUE(math::approxEqual(e->transform().forward(), math::kForward));
    }
}

TEST(EnemySpawner, RefillsAfterAKillAndCountsEveryTaggedObject) {
    SpawnerWorld w(2);
    w.object("already").setTag("Enemy");
    w.object("there").setTag("Enemy");
    w.stepSeconds(10.0);
    // The two objects tagged by hand fill the count of 2, although the spawner did not make them.
    EXPECT_EQ(w.enemies(), 2u);  // a full scene spawns nothing
    w.scene().destroy(w.scene().find("already"));
    w.step();
    EXPECT_EQ(w.enemies(), 1u);
    w.stepSeconds(3.1);
    EXPECT_EQ(w.enemies(), 2u);
}

TEST(EnemySpawner, OffsetsAreWholeNumbersFromMinusRadiusToRadiusMinusOne) {
    SpawnerWorld w(100000, 2);
    // No interval means a copy on every frame, about 1000 in 20 s, which is ample for 16 points to
    // all turn up. The count of 100000 is never reached.
    w.spawner->timeSpawn = 0;
    w.stepSeconds(20.0);
    std::set<std::pair<int, int>> seen;
    for (SceneObject* e : w.scene().findObjectsWithTag("Enemy")) {
        Vec3 p = e->transform().position();
        EXPECT_FLOAT_EQ(p.y, 50.0f);
        int dx = static_cast<int>(p.x - 100.0f), dz = static_cast<int>(p.z + 20.0f);
        EXPECT_FLOAT_EQ(p.x - 100.0f, static_cast<float>(dx));
        EXPECT_GE(dx, -2);
        EXPECT_LT(dx, 2);
        EXPECT_GE(dz, -2);
        EXPECT_LT(dz, 2);
        seen.insert({dx, dz});
    }
    EXPECT_EQ(seen.size(), 16u);  // every point of the 4 x 4 grid, never +2
}

TEST(EnemySpawner, DisabledStopsAtOnceAndResumesWithoutABurst) {
    SpawnerWorld w(10);
    w.spawner->Enabled = false;
    w.stepSeconds(30.0);
    EXPECT_EQ(w.enemies(), 0u);
    w.spawner->Enabled = true;
    w.step();
    EXPECT_EQ(w.enemies(), 1u);  // one copy, not ten for the time missed
    // Ten frames are 0.2 s, well short of the next interval, so a second copy here would be one
    // made up for lost time.
    w.step(10);
    EXPECT_EQ(w.enemies(), 1u);
}

TEST(EnemySpawner, AnEmptyTemplateListLogsOnceAndSpawnsNothing) {
    SpawnerWorld w(10);
    w.spawner->Objectman.clear();
    w.stepSeconds(20.0);
    EXPECT_EQ(w.enemies(), 0u);
    int errors = 0;
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    // Twenty seconds span six intervals, so an error logged at each attempt would give more than
    // one.
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(TestWorld::loggedError("has no template to spawn"));
}

}  // namespace
