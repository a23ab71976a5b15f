#include "platform/render/sky_cover.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;

namespace {

constexpr float kNone = -math::kPi * 0.5f;
constexpr float kNear = 0.3f;
constexpr float kReach = 2500.0f;

// A rolling ground over a 3 km square: hills of up to 180 m over a floor at 20 m.
const Vec3 kLo(-1500, 20, -1500), kHi(1500, 380, 1500);
float ground(float x, float z) { return 200 + 180 * std::sin(x / 210.0f) * std::cos(z / 170.0f + 0.4f); }
// Exact enough for the test: the hills' top where a square holds one, else its corners and
// a fine scan of it.
float ceilingOf(float x0, float z0, float x1, float z1) {
    float top = -1e9f;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) top = std::max(top, ground(x0 + (x1 - x0) * i / 40.0f, z0 + (z1 - z0) * j / 40.0f));
    return top + 0.5f;
}

// Marches a ray: true when it goes under the ground between the near plane and `reach`,
// while still over the square.
bool meetsGround(const Vec3& eye, float azimuth, float elevation) {
    const Vec3 d(std::cos(elevation) * std::sin(azimuth), std::sin(elevation), std::cos(elevation) * std::cos(azimuth));
    for (float t = kNear; t <= kReach; t += 0.5f) {
        const Vec3 p = eye + d * t;
        if (p.x < kLo.x || p.x > kHi.x || p.z < kLo.z || p.z > kHi.z) return false;
        if (p.y < ground(p.x, p.z)) return true;
    }
    return false;
}

}  // namespace

// Every ray below the elevation given must meet the ground: anything else would leave a
// pixel with neither ground nor sky. Eyes over hills and valleys, near the edges and a
// corner, and azimuth ranges round the whole turn (and across its start).
TEST(SkyCover, EveryRayBelowTheCoverMeetsTheGround) {
    const Vec3 eyes[] = {{0, 420, 0}, {-1350, 390, -1300}, {1400, 300, 150}, {700, 600, -900}, {-200, 400, 1450}, {-330, 60, -68}};  // the last in a valley
    int covered = 0;
    for (const Vec3& eye : eyes) {
        ASSERT_GT(eye.y, ceilingOf(eye.x - 1, eye.z - 1, eye.x + 1, eye.z + 1)) << "a fixture eye under the hills";
        for (int k = -2; k < 24; ++k) {
            const float from = k * math::kPi / 12, to = from + math::kPi / 12;
            const float e = groundCoversBelow(eye, from, to, kLo, kHi, ceilingOf, kNear, kReach);
            ASSERT_LT(e, 0.0f);
            if (e <= kNone) continue;
            ++covered;
            for (int i = 0; i <= 8; ++i) {
                const float a = from + (to - from) * i / 8;
                for (float below : {0.002f, 0.05f, 0.4f})
                    ASSERT_TRUE(meetsGround(eye, a, std::max(e - below, kNone + 1e-3f)))
                        << "eye " << eye.x << "," << eye.y << "," << eye.z << " azimuth " << a << " elevation " << e - below;
            }
        }
    }
    EXPECT_GT(covered, 100);  // the cover was told for most of the ranges, not skipped
}

// High over the middle of a wide flat ground nearly all of the sky below the horizon is
// hidden; toward a near edge much less of it.
TEST(SkyCover, FlatGroundHidesNearlyAllTheLowerSky) {
    const Vec3 lo(-1500, 0, -1500), hi(1500, 0, 1500);
    auto flat = [](float, float, float, float) { return 0.0f; };
    const Vec3 eye(0, 100, 1400);
    const float inward = groundCoversBelow(eye, math::kPi - 0.1f, math::kPi + 0.1f, lo, hi, flat, kNear, kReach);
    const float outward = groundCoversBelow(eye, -0.1f, 0.1f, lo, hi, flat, kNear, kReach);
    EXPECT_GT(inward, -3.0f * math::kDeg2Rad);
    EXPECT_LT(outward, -40.0f * math::kDeg2Rad);
    EXPECT_GT(outward, kNone);
}

// Where it cannot be told, nothing is hidden.
TEST(SkyCover, NothingIsHiddenWhereItCannotBeTold) {
    const struct {
        const char* what;
        Vec3 eye;
        float from, to;
        bool noCeiling;
    } cases[] = {
        {"eye outside the square", {1600, 500, 0}, 0, 0.3f, false},
        {"eye on its edge", {1500, 500, 0}, 0, 0.3f, false},
        {"eye under the hilltop", {330, 300, -68}, 0, 0.3f, false},
        {"eye within the near plane of a slope", {0, ground(0, 0) + 0.4f, 0}, 0, 0.3f, false},
        {"eye below the ground's lowest", {-1000, 10, 0}, 0, 0.3f, false},
        {"eye farther above than the reach", {0, 3000, 0}, 0, 0.3f, false},
        {"range of half a turn", {0, 420, 0}, 0, math::kPi, false},
        {"range falling", {0, 420, 0}, 0.3f, 0.1f, false},
        {"no ceiling", {0, 420, 0}, 0, 0.3f, true},
    };
    for (const auto& c : cases) {
        const GroundCeiling ceiling = c.noCeiling ? GroundCeiling() : GroundCeiling(ceilingOf);
        EXPECT_EQ(groundCoversBelow(c.eye, c.from, c.to, kLo, kHi, ceiling, kNear, kReach), kNone) << c.what;
    }
}
