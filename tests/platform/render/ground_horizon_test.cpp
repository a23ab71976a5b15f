#include "platform/render/ground_horizon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kestrel;

namespace {

constexpr float kClearance = 1.5f;

// A 1.6 km square of 25 m cells: ridges of up to 150 m either side of a floor at 120 m,
// with a ripple, as the canyons are.
struct Fixture {
    static constexpr int kCells = 64;
    static constexpr float kCell = 25.0f, kX0 = -800.0f, kZ0 = -800.0f;
    std::vector<float> heights;
    GroundGrid grid;

    static float hills(float x, float z) {
        return 120 + 110 * std::sin(x / 180.0f) * std::cos(z / 140.0f + 0.4f) + 40 * std::sin(x / 53.0f + z / 71.0f);
    }
    // A flat floor, a flat-topped wall 60 m high across it and, behind the wall, the floor
    // rising away from it: where the slope shows over the wall the bounds are tight.
    static float wall(float x, float z) {
        if (x < -200) return 0;
        if (x <= -100) return 60 + 0 * z;
        return (x + 100) * 0.25f;
    }

    explicit Fixture(float (*height)(float, float) = hills) {
        heights.resize((kCells + 1) * (kCells + 1));
        for (int iz = 0; iz <= kCells; ++iz)
            for (int ix = 0; ix <= kCells; ++ix) heights[iz * (kCells + 1) + ix] = height(kX0 + ix * kCell, kZ0 + iz * kCell);
        grid.x0 = kX0, grid.z0 = kZ0, grid.cell = kCell, grid.cells = kCells, grid.heights = heights.data();
        grid.partCells = 16;
    }

    // The meshed surface: each cell split along its (0,0)-(1,1) diagonal. Nothing outside.
    float surface(float x, float z) const {
        const float gx = (x - kX0) / kCell, gz = (z - kZ0) / kCell;
        if (gx < 0 || gz < 0 || gx > kCells || gz > kCells) return -1e9f;
        const int ix = std::min(static_cast<int>(gx), kCells - 1), iz = std::min(static_cast<int>(gz), kCells - 1);
        const float fx = gx - ix, fz = gz - iz;
        const float h00 = grid.sample(ix, iz), h10 = grid.sample(ix + 1, iz), h01 = grid.sample(ix, iz + 1),
                    h11 = grid.sample(ix + 1, iz + 1);
        if (fx >= fz) return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
        return h00 + (h11 - h01) * fx + (h01 - h00) * fz;
    }

    float highestCornerUnder(float x, float z) const {
        const int ix = std::clamp(static_cast<int>((x - kX0) / kCell), 0, kCells - 1);
        const int iz = std::clamp(static_cast<int>((z - kZ0) / kCell), 0, kCells - 1);
        return std::max({grid.sample(ix, iz), grid.sample(ix + 1, iz), grid.sample(ix, iz + 1), grid.sample(ix + 1, iz + 1)});
    }

    // Where the segment from the eye to p first goes under the surface, as a distance from
    // the eye; negative when it never does before p. Between the places it crosses a grid
    // line or a diagonal, both the surface and the segment are straight, so those places
    // (and the ends) are all that need looking at.
    float firstUnder(const Vec3& eye, const Vec3& p) const {
        std::vector<float> ts{0.0f};
        const float gx0 = (eye.x - kX0) / kCell, gz0 = (eye.z - kZ0) / kCell;
        const float dgx = (p.x - eye.x) / kCell, dgz = (p.z - eye.z) / kCell;
        auto crossings = [&](float from, float step) {
            if (std::abs(step) < 1e-9f) return;
            for (float k = std::ceil(std::min(from, from + step)); k <= std::floor(std::max(from, from + step)); ++k) {
                const float t = (k - from) / step;
                if (t > 0 && t < 1) ts.push_back(t);
            }
        };
        crossings(gx0, dgx);
        crossings(gz0, dgz);
        crossings(gx0 - gz0, dgx - dgz);
        ts.push_back(1.0f);
        std::sort(ts.begin(), ts.end());
        auto under = [&](float t) {
            const Vec3 q = eye + (p - eye) * t;
            return surface(q.x, q.z) - q.y;
        };
        for (size_t i = 1; i + 1 < ts.size(); ++i) {
            if (ts[i] > 1 - 1e-4f || under(ts[i]) <= 1e-3f) continue;
            // Goes under between the last place and this one: where, by the straight pieces.
            const float a = under(ts[i - 1]), b = under(ts[i]);
            const float t = a > 0 ? ts[i - 1] : ts[i - 1] + (ts[i] - ts[i - 1]) * (-a / (b - a));
            return glm::length(p - eye) * t;
        }
        return -1;
    }
};

// The points of a cell a ray could end on: its corners, edge middles and centre, on the surface.
std::vector<Vec3> pointsOf(const Fixture& f, int ix, int iz) {
    std::vector<Vec3> out;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            const float x = Fixture::kX0 + (ix + i / 2.0f) * Fixture::kCell, z = Fixture::kZ0 + (iz + j / 2.0f) * Fixture::kCell;
            out.emplace_back(x, f.surface(x, z), z);
        }
    return out;
}

}  // namespace

// A hidden cell must be hidden from every point of it: the ray to each goes under the
// ground on its way, no nearer than the clearance (the near plane would cut that away).
// Eyes low in valleys, over ridges, near an edge, a corner and outside the square, and
// parts left out of the view.
TEST(GroundHorizon, EveryPointOfAHiddenCellIsBehindTheGround) {
    const Fixture hills, wall(Fixture::wall);
    struct Case {
        const char* name;
        const Fixture* ground;
        float x, z, above;  // the eye `above` metres over the highest corner of the cell under (x, z)
        std::vector<uint8_t> parts;  // 4x4 parts of 16 cells; empty: all
        int atLeastHidden;
    };
    const Case cases[] = {
        {"low in a valley", &hills, -290, 120, 4, {}, 600},
        {"over a ridge", &hills, 280, -60, 20, {}, 200},
        {"near an edge", &hills, -760, 500, 8, {}, 150},
        {"over a corner", &hills, 790, 790, 20, {}, 100},
        {"outside the square", &hills, -900, -300, 250, {}, 1},
        {"some parts in view", &hills, -290, 120, 4, {1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1}, 100},
        {"low before a wall", &wall, -400, 30, 10, {}, 300},
        {"farther before the wall", &wall, -700, -130, 10, {}, 300},
        {"level with the wall", &wall, -400, -200, 60, {}, 100},
        {"above the wall", &wall, -450, 310, 90, {}, 50},
        {"along the wall", &wall, -150, -790, 5, {}, 10},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // And eyes all over it, low and high.
    for (int i = 0; i < 24; ++i)
        all.push_back({"spread", i % 4 == 0 ? &wall : &hills, static_cast<float>(-780 + (i * 373) % 1560),
                       static_cast<float>(-780 + (i * 611) % 1560), 3.0f + static_cast<float>((i * 7) % 60), {}, 0});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const Fixture& f = *c.ground;
        const Vec3 eye(c.x, f.highestCornerUnder(c.x, c.z) + c.above, c.z);
        GroundHorizon h;
        ASSERT_TRUE(h.update(f.grid, eye, kClearance, c.parts));
        EXPECT_GE(h.hiddenCount(), c.atLeastHidden);
        int counted = 0;
        for (int iz = 0; iz < Fixture::kCells; ++iz)
            for (int ix = 0; ix < Fixture::kCells; ++ix) {
                if (!h.hidden(ix, iz)) continue;
                ++counted;
                if (!c.parts.empty()) {
                    ASSERT_NE(c.parts[(iz / 16) * 4 + ix / 16], 0) << "a cell of a part not in view";
                }
                for (const Vec3& p : pointsOf(f, ix, iz)) {
                    const float at = f.firstUnder(eye, p);
                    ASSERT_GE(at, kClearance) << "cell " << ix << "," << iz << " point " << p.x << "," << p.y << "," << p.z;
                }
            }
        EXPECT_EQ(counted, h.hiddenCount());
    }
}

// Nothing can be told with the eye under the surface or within the clearance of it (a
// sample nearby above it), nor without a grid; each leaves every cell drawn.
TEST(GroundHorizon, HidesNothingWhereItCannotTell) {
    const Fixture f;
    struct Case {
        const char* name;
        Vec3 eye;
        bool gridless;
    };
    const float floorAt = f.surface(-290, 120);
    const Case cases[] = {
        {"under the surface", {-290, floorAt - 5, 120}, false},
        {"within the clearance", {-290, floorAt + 0.5f, 120}, false},
        {"under a ridge's slope nearby", {-290, f.grid.sample(20, 37) - 0.1f, 120}, false},
        {"not a number", {NAN, 300, 0}, false},
        {"no grid", {-290, 300, 120}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundGrid g = f.grid;
        if (c.gridless) g.heights = nullptr;
        GroundHorizon h;
        // A frame that hid cells first: nothing of it may stay.
        ASSERT_TRUE(h.update(f.grid, {-290, floorAt + 12, 120}, kClearance, {}));
        ASSERT_GT(h.hiddenCount(), 0);
        EXPECT_FALSE(h.update(g, c.eye, kClearance, {}));
        EXPECT_EQ(h.hiddenCount(), 0);
        for (int iz = 0; iz < Fixture::kCells; iz += 7)
            for (int ix = 0; ix < Fixture::kCells; ix += 7) EXPECT_FALSE(h.hidden(ix, iz));
    }
}
