#include "content/terrain_shape.h"

#include "content/registration.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// The collision child's turn about y, degrees. Bullet's height field cuts a cell
// from (i + 1, j) to (i, j + 1); the mesh cuts it from (0, 0) to (1, 1). A
// quarter turn maps the one diagonal onto the other.
constexpr float kCollisionTurn = 90.0f;

bool near(float a, float b, float eps = 1e-3f) { return std::abs(a - b) <= eps; }

// std::lround of a float, without the library call (a fifth of a fill, 29 k calls): halves
// away from zero. x minus its truncation is exact in float arithmetic.
int roundHalfAway(float x) {
    int r = static_cast<int>(x);
    const float rest = x - static_cast<float>(r);
    if (rest >= 0.5f) ++r;
    else if (rest <= -0.5f) --r;
    return r;
}

}  // namespace

bool TerrainShape::fill(TerrainCollider& collider) const {
    const HeightField& field = terrainHeights(world);
    const Transform& mesh = transform();
    const Transform& own = collider.transform();
    auto toMesh = [&](const Vec3& local) { return mesh.inverseTransformPoint(own.transformPoint(local)); };
    auto toOwn = [&](const Vec3& m) { return own.inverseTransformPoint(mesh.transformPoint(m)); };

    // The collider's frame seen from the mesh's: it must be the mesh's frame moved
    // and turned by quarter turns about y, or the grid cannot land on the mesh's.
    const Vec3 o = toMesh({0, 0, 0}), ex = toMesh({1, 0, 0}) - o, ey = toMesh({0, 1, 0}) - o,
               ez = toMesh({0, 0, 1}) - o;
    auto axisAligned = [](const Vec3& v) {
        const float ax = std::abs(v.x), az = std::abs(v.z);
        return near(std::abs(v.y), 0) && ((near(ax, 1) && near(az, 0)) || (near(ax, 0) && near(az, 1)));
    };
    if (!near(ey.x, 0) || !near(ey.y, 1) || !near(ey.z, 0) || !axisAligned(ex) || !axisAligned(ez)) {
        Log::error(fmt::format("TerrainShape on \"{}\": the collision object \"{}\" must be turned by quarter turns "
                               "about y and not scaled against the terrain; no collision built",
                               object().path(), collider.object().path()));
        return false;
    }

    // The mesh's square in the collider's frame: its corners, whichever way turned.
    const float half = field.size * 0.5f;
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (float cx : {-half, half})
        for (float cz : {-half, half}) {
            const Vec3 p = toOwn({cx, 0, cz});
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
    const int n = field.cells + 1;
    const float cellX = (maxX - minX) / static_cast<float>(field.cells);
    const float cellZ = (maxZ - minZ) / static_cast<float>(field.cells);
    std::vector<float> heights(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Vec3 m = toMesh({minX + i * cellX, 0, minZ + j * cellZ});
            // Samples sit on the mesh's vertices, so read the sample itself: no
            // interpolation error at the grid lines.
            const int ix = roundHalfAway((m.x + half) / field.size * field.cells);
            const int iz = roundHalfAway((m.z + half) / field.size * field.cells);
            heights[static_cast<size_t>(j) * n + i] = field.sample(ix, iz) - m.y;
        }
    collider.center = {minX, 0, minZ};
    return collider.setHeights(n, n, {maxX - minX, maxZ - minZ}, std::move(heights));
}

void TerrainShape::awake() {
    SceneObject& child = Scene::current().createObject(object().name() + " Collision", &object());
    child.setTag(object().tag());
    child.transform().setLocalEulerAngles({0, kCollisionTurn, 0});
    auto& collider = child.addComponent<TerrainCollider>();
    if (fill(collider)) collision_ = &child;
}

void SitOnTerrain::awake() {
    Transform& t = transform();
    Vec3 p = t.position();
    float ground = terrainHeight(world, p.x, p.z);
    if (const auto* box = object().getComponent<BoxCollider>()) {
        const Vec3 half = box->size * 0.5f;
        for (float sx : {-1.0f, 0.0f, 1.0f})
            for (float sz : {-1.0f, 0.0f, 1.0f}) {
                const Vec3 at = t.transformPoint(box->center + Vec3(sx * half.x, 0, sz * half.z));
                ground = std::min(ground, terrainHeight(world, at.x, at.z));
            }
    }
    p.y = ground + offset;
    t.setPosition(p);
}

void registerContentComponents() {
    ComponentRegistry::add<TerrainShape>("TerrainShape").field("world", &TerrainShape::world);
    ComponentRegistry::add<SitOnTerrain>("SitOnTerrain")
        .field("world", &SitOnTerrain::world)
        .field("offset", &SitOnTerrain::offset);
}

}  // namespace kestrel
