#include "platform/physics/terrain_field.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace kestrel;

namespace {

// The field's own rays must meet the surface Bullet makes contacts on: the same
// triangles, the same first crossing, from above and below, from inside the grid
// and from beyond its edges; on a small field and a larger one,
// with a ridge that rays cross well above the valleys.
class TerrainFieldSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TerrainFieldSizes, RaysMeetTheSurfaceBulletCollidesWith) {
    const auto [cols, rows] = GetParam();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(-6.0f, 14.0f);
    std::vector<float> h(cols * rows);
    for (float& v : h) v = height(rng);  // steep and rough, so the diagonal matters
    h[3 * cols + 4] = 40.0f;             // one spike
    // A ridge across the field.
    for (int z = 0; z < rows; ++z) h[z * cols + std::min(16, cols - 1)] += 30.0f;
    const float lo = *std::min_element(h.begin(), h.end()), hi = *std::max_element(h.begin(), h.end());
    TerrainField field(cols, rows, h.data(), lo, hi);
    const btVector3 scale(3.0f, 1.5f, 2.0f);
    field.setLocalScaling(scale);

    btCollisionObject obj;
    obj.setCollisionShape(&field);
    btVector3 aabbLo, aabbHi;
    field.getAabb(btTransform::getIdentity(), aabbLo, aabbHi);
    const btVector3 pad(6, 10, 6);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto inBox = [&] {
        const btVector3 a = aabbLo - pad, b = aabbHi + pad;
        return btVector3(a.x() + (b.x() - a.x()) * u(rng), a.y() + (b.y() - a.y()) * u(rng),
                         a.z() + (b.z() - a.z()) * u(rng));
    };

    int hits = 0, misses = 0;
    for (int i = 0; i < 4000; ++i) {
        btVector3 from = inBox(), to = inBox();
        switch (i % 4) {
            case 0: to = btVector3(from.x(), aabbLo.y() - 5, from.z()); break;  // straight down
            case 1: from.setY(aabbLo.y() - 5), to = btVector3(from.x(), aabbHi.y() + 5, from.z()); break;  // up
            case 2: to.setY(from.y() + (to.y() - from.y()) * 0.05f); break;  // nearly level, long
            default: break;
        }
        btCollisionWorld::ClosestRayResultCallback bullet(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &obj, &field,
                                        btTransform::getIdentity(), bullet);
        btScalar t = 0;
        btVector3 n;
        const bool mine = field.ray(from, to - from, 1.0f, t, n);
        SCOPED_TRACE(::testing::Message() << "ray " << i << " from (" << from.x() << ", " << from.y() << ", "
                                          << from.z() << ") to (" << to.x() << ", " << to.y() << ", " << to.z()
                                          << ")");
        ASSERT_EQ(mine, bullet.hasHit());
        if (!mine) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_NEAR(t, bullet.m_closestHitFraction, 1e-4f);
        EXPECT_LT(n.dot(to - from), 0.0f);
        // The same triangle's normal, unless the ray meets an edge two triangles share.
        const btVector3 p = from + (to - from) * t;
        const float u = p.x() / scale.x() + (cols - 1) * 0.5f, v = p.z() / scale.z() + (rows - 1) * 0.5f;
        const float fu = u - std::floor(u), fv = v - std::floor(v);
        if (std::min({fu, 1 - fu, fv, 1 - fv, std::abs(fu + fv - 1)}) < 1e-3f) continue;
        const btVector3 theirs = bullet.m_hitNormalWorld.normalized();
        const btVector3 facing = theirs.dot(to - from) > 0 ? -theirs : theirs;
        EXPECT_GT(n.dot(facing), 0.999f);
    }
    // Both kinds were seen in numbers.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 500);
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarger, TerrainFieldSizes,
                         ::testing::Values(std::pair{9, 7}, std::pair{43, 30}));

// A segment that ends short of the ground, or starts on it, does not meet it.
TEST(TerrainField, ASegmentMeetsOnlyWhatLiesWithinIt) {
    std::vector<float> h(4 * 4, 2.0f);
    TerrainField field(4, 4, h.data(), 2.0f, 2.001f);
    btScalar t = 0;
    btVector3 n;
    // Bullet centres the field's height range on 0: the flat ground is at about -0.0005.
    ASSERT_TRUE(field.ray({0.2f, 10, 0.3f}, {0, -20, 0}, 1.0f, t, n));
    EXPECT_NEAR(t, 0.5f, 1e-3f);
    EXPECT_NEAR(n.y(), 1.0f, 1e-5f);
    EXPECT_FALSE(field.ray({0.2f, 10, 0.3f}, {0, -20, 0}, 0.4f, t, n));
    EXPECT_FALSE(field.ray({5.0f, 10, 0.3f}, {0, -20, 0}, 1.0f, t, n));  // beyond the grid
    ASSERT_TRUE(field.ray({0.2f, -1, 0.3f}, {0, 2, 0}, 1.0f, t, n));      // from below
    EXPECT_NEAR(n.y(), -1.0f, 1e-5f);
}

}  // namespace
