// Terrain collision against the drawn terrain: rays straight down meet the
// surface terrainHeight() gives (the one the mesh is built from), inside cells
// as well as on their corners, wherever the terrain object stands.

#include "content/terrain_shape.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct TerrainWorld : TestWorld {
    PhysicsWorld physics{engine()};

    SceneObject& terrain(World w, Vec3 pos = {0, 0, 0}, Vec3 euler = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
        // Content sets fields before the object wakes: so does this.
        auto& t = object("Terrain");
        t.setActive(false);
        t.setTag("Scene");
        t.transform().setPosition(pos);
        t.transform().setEulerAngles(euler);
        t.transform().setLocalScale(scale);
        t.addComponent<TerrainShape>().world = w;
        t.setActive(true);
        return t;
    }
    // The height a ray from high above (x, z) meets, or NaN for no hit.
    float rayDown(float x, float z, SceneObject** hitObject = nullptr) {
        RaycastHit hit;
        if (!physics.raycast({x, 2000, z}, {0, -1, 0}, hit, 4000)) return std::nanf("");
        if (hitObject) *hitObject = hit.object;
        return hit.point.y;
    }
};

// Points across the whole square, most of them inside cells, where the two ways
// of cutting a cell into triangles differ.
std::vector<Vec2> samplePoints() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1490.0f, 1490.0f);
    std::vector<Vec2> pts{{0, 0}, {12.5f, 12.5f}, {-1487.5f, 1487.5f}, {1000, -1000}};
    for (int i = 0; i < 300; ++i) pts.push_back({u(rng), u(rng)});
    return pts;
}

TEST(TerrainShape, RaysMeetTheDrawnSurfaceOfEveryWorld) {
    for (World w : {World::Ocean, World::Snow, World::Desert}) {
        SCOPED_TRACE(worldName(w));
        TerrainWorld tw;
        SceneObject& t = tw.terrain(w);
        ASSERT_NE(t.getComponent<TerrainShape>()->collisionObject(), nullptr);
        float worst = 0;
        for (const Vec2& p : samplePoints()) {
            SceneObject* hit = nullptr;
            const float y = tw.rayDown(p.x, p.y, &hit);
            ASSERT_FALSE(std::isnan(y)) << p.x << ", " << p.y;
            worst = std::max(worst, std::abs(y - terrainHeight(w, p.x, p.y)));
            ASSERT_NE(hit, nullptr);
            EXPECT_TRUE(hit->compareTag("Scene"));
            EXPECT_TRUE(hit->isChildOf(&t));
        }
        EXPECT_LT(worst, 0.02f);
    }
}

// The terrain object moved and turned: the collision moves and turns with the mesh.
TEST(TerrainShape, CollisionFollowsAMovedAndTurnedTerrain) {
    struct Case { Vec3 pos; float yaw; Vec3 scale; };
    for (const Case& c : {Case{{200, -30, -100}, 0, {1, 1, 1}}, Case{{0, 10, 0}, 90, {1, 1, 1}},
                          Case{{-50, 0, 75}, 180, {1, 1, 1}}, Case{{0, 0, 0}, 270, {1, 1, 1}},
                          Case{{30, 0, 0}, 0, {2, 0.5f, 2}}}) {
        SCOPED_TRACE(c.yaw);
        TerrainWorld tw;
        SceneObject& t = tw.terrain(World::Snow, c.pos, {0, c.yaw, 0}, c.scale);
        for (const Vec2& p : {Vec2{10, 20}, Vec2{-700.3f, 413.9f}, Vec2{1222, -87.6f}, Vec2{-333.3f, -1111.1f}}) {
            const Vec3 drawn = t.transform().transformPoint({p.x, terrainHeight(World::Snow, p.x, p.y), p.y});
            EXPECT_NEAR(tw.rayDown(drawn.x, drawn.z), drawn.y, 0.03f) << p.x << ", " << p.y;
        }
    }
}

// fill() on a collider whose frame cannot hold the mesh's grid.
TEST(TerrainShape, ColliderTurnedOffTheGridIsReportedNotFilled) {
    TerrainWorld tw;
    SceneObject& t = tw.terrain(World::Desert);
    auto& other = tw.object("Skewed");
    other.transform().setEulerAngles({0, 45, 0});
    auto& tc = other.addComponent<TerrainCollider>();
    EXPECT_FALSE(t.getComponent<TerrainShape>()->fill(tc));
    EXPECT_EQ(tc.columns(), 0);
    EXPECT_TRUE(TestWorld::loggedError("TerrainShape on \"Terrain\": the collision object \"Skewed\""));
}

TEST(SitOnTerrain, PutsItsObjectOnTheSurfacePlusItsOffset) {
    TestWorld w;
    auto& post = w.object("GunPost");  // the default world, the ocean
    post.transform().setPosition({-640, 900, 515});
    post.addComponent<SitOnTerrain>();
    auto& tank = w.object("Tank");
    tank.setActive(false);
    tank.transform().setPosition({333, -50, -777});
    auto& s2 = tank.addComponent<SitOnTerrain>();
    s2.world = World::Desert;
    s2.offset = 2.5f;
    tank.setActive(true);
    EXPECT_FLOAT_EQ(post.transform().position().y, terrainHeight(World::Ocean, -640, 515));
    EXPECT_FLOAT_EQ(tank.transform().position().y, terrainHeight(World::Desert, 333, -777) + 2.5f);
    EXPECT_FLOAT_EQ(tank.transform().position().x, 333);
}

// On a slope a tank's base must not hang in the air: it stands on the lowest ground
// under its box (turned with it), the uphill side in the slope.
TEST(SitOnTerrain, ABoxStandsOnTheLowestGroundUnderItsBase) {
    TestWorld w;
    const Quat yaw = math::euler(0, 30, 0);
    auto corners = [&](Vec3 at) {
        std::vector<Vec3> out;
        for (float sx : {-3.0f, 3.0f})
            for (float sz : {-3.0f, 3.0f}) out.push_back(at + yaw * Vec3(sx, 0, sz));
        return out;
    };
    // A steep spot in the snow: the corners' ground more than 2 m apart.
    Vec3 spot{0, 0, 0};
    for (float x = -1200; x < 1200 && spot == Vec3(0); x += 37)
        for (float z = -1200; z < 1200 && spot == Vec3(0); z += 41) {
            float lo = 1e9f, hi = -1e9f;
            for (const Vec3& c : corners({x, 0, z})) {
                lo = std::min(lo, terrainHeight(World::Snow, c.x, c.z));
                hi = std::max(hi, terrainHeight(World::Snow, c.x, c.z));
            }
            if (hi - lo > 2.0f) spot = {x, 0, z};
        }
    ASSERT_NE(spot, Vec3(0));

    auto& tank = w.object("Tank");
    tank.setActive(false);
    tank.transform().setPositionAndRotation(spot, yaw);
    auto& box = tank.addComponent<BoxCollider>();
    box.size = {6, 6, 6};
    box.center = {0, 3, 0};
    tank.addComponent<SitOnTerrain>().world = World::Snow;
    tank.setActive(true);

    const float y = tank.transform().position().y;
    float lowest = 1e9f;
    for (const Vec3& c : corners(spot)) {
        const float g = terrainHeight(World::Snow, c.x, c.z);
        EXPECT_GE(g, y - 1e-3f);  // no corner in the air
        lowest = std::min(lowest, g);
    }
    EXPECT_LT(y, terrainHeight(World::Snow, spot.x, spot.z) - 0.5f);
    EXPECT_LT(lowest - y, 1.0f);  // and no deeper than the lowest of them and the sides' middles
}

}  // namespace
