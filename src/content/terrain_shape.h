#pragma once
// The ground of the generated worlds, for physics and for placing things.
//
// TerrainShape fills the TerrainCollider on its object (adding one when the
// object has none) from terrainHeights(world), the field the world's terrain
// mesh is drawn from, so rays and crashes meet the hills the player sees. The
// collision follows the object's placement: put it on an object at the world's
// origin, or anywhere else turned by whole quarter turns about y, and it still
// covers the 3 km square where the mesh lies.
//
// Bullet splits each height-field cell along the other diagonal than the mesh
// does, so on an object that is not turned a cell's middle can be a few metres
// off the drawn surface on steep ground. TerrainShape therefore builds the
// field on a child, "<name> Collision", turned a quarter turn about y: there
// the two diagonals agree and the collision is the drawn surface exactly. The
// child carries its parent's tag ("Scene": it hurts on contact).
//
// SitOnTerrain puts its object on the ground of a world when it wakes: its
// height becomes terrainHeight(world, x, z) + offset, so designers give ground
// targets and gun posts x and z only and they stay on the surface when the
// terrain changes. The object's parents must not be turned or scaled.
//
// Cost: one build of 121 × 121 samples (about 15 k terrainHeight lookups) per
// world when it is first shown; the height field itself is made once per run.

#include "content/meshes.h"
#include "platform/core/core.h"
#include "platform/core/enum_names.h"

KESTREL_ENUM_NAMES(kestrel::World, {"Ocean", kestrel::World::Ocean}, {"Snow", kestrel::World::Snow},
                   {"Desert", kestrel::World::Desert});

namespace kestrel {

class TerrainCollider;

class TerrainShape : public Component {
public:
    World world = World::Ocean;

    void awake() override;
    // Fills `collider` so that, on the object that carries it, it matches the
    // world's surface. False (with an error logged) when the object is turned
    // other than by quarter turns about y or is scaled: the field could not
    // follow the mesh there.
    bool fill(TerrainCollider& collider) const;
    // The object that carries the collision (null before awake).
    SceneObject* collisionObject() const { return collision_.get(); }

private:
    Ref<SceneObject> collision_;
};

// Puts its object on the world's surface when it wakes. An object with a box
// collider stands on the lowest ground under the box's base (its corners and
// middle), so on a slope no corner hangs in the air: the uphill side goes into
// the slope instead.
class SitOnTerrain : public Component {
public:
    World world = World::Ocean;
    float offset = 0;  // metres above the surface, for the object's origin

    void awake() override;
};

}  // namespace kestrel
