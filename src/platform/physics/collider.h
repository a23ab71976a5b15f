#pragma once
// Colliders: the shapes that touch. A collider belongs to the nearest enabled
// Rigidbody on its own object or above it and moves with that body; with none
// above it, it is static scenery (moving its transform still moves it).
//
// A trigger collider never pushes or is pushed; it only reports objects
// entering it. Static colliders report nothing to one another: a contact or a
// trigger entry needs a rigid body on at least one side (a kinematic one is
// enough for a trigger).
//
// Sizes are in the collider's own frame and are scaled by the object's scale.

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <cstdint>
#include <vector>

namespace kestrel {

class PhysicsWorld;
class Rigidbody;

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Terrain };

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    bool isTrigger = false;
    // Offset of the shape from the object's origin, in the object's frame.
    Vec3 center{0, 0, 0};

    virtual ColliderShape shape() const = 0;
    // The body this collider moves with, or null for static scenery. Known once
    // the world has taken the collider in (at the next step or query).
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

    // Shape parameters compared each step to notice edits made after the body
    // was built. Mesh and terrain data are compared by revision instead.
    virtual void shapeKey(float out[6]) const = 0;
    uint32_t revision() const { return revision_; }
    PhysicsWorld* world() const { return world_; }
    int worldSlot() const { return slot_; }

protected:
    // Mesh and terrain setters bump this so the world rebuilds the shape.
    void touch() { ++revision_; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    int slot_ = -1;
    uint32_t revision_ = 0;
};

class BoxCollider : public Collider {
public:
    // Full edge lengths, metres.
    Vec3 size{1, 1, 1};
    ColliderShape shape() const override { return ColliderShape::Box; }
    void shapeKey(float out[6]) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    void shapeKey(float out[6]) const override;
};

// A cylinder with round caps. `height` is the whole length, caps included
// (at least 2 × radius); `direction` is the axis: 0 = x, 1 = y, 2 = z.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    void shapeKey(float out[6]) const override;
};

// A fixed triangle mesh for scenery. On a dynamic body it is ignored with an
// error (Bullet cannot collide two concave shapes; use boxes and capsules).
// Triangles index `vertices`, three per triangle; an index out of range drops
// that triangle with an error when the shape is built.
class MeshCollider : public Collider {
public:
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    ColliderShape shape() const override { return ColliderShape::Mesh; }
    void shapeKey(float out[6]) const override;

private:
    friend void registerPhysicsComponents();
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
};

// A height field for terrain: `columns` × `rows` samples (x by z), row-major,
// heights in metres. The field spans x in [0, size.x] and z in [0, size.y] of
// the object's frame; sample (i, j) lies at (i × size.x / (columns − 1),
// heights[j × columns + i], j × size.y / (rows − 1)). Static only, like the mesh.
class TerrainCollider : public Collider {
public:
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Vec2& size() const { return size_; }
    const std::vector<float>& heights() const { return heights_; }
    // False (and nothing changes) unless columns, rows ≥ 2, heights has
    // columns × rows finite values and both sizes are positive.
    bool setHeights(int columns, int rows, Vec2 size, std::vector<float> heights);
    // Height of the field at a local (x, z), bilinear between samples; the
    // nearest edge outside.
    float heightAt(float x, float z) const;
    ColliderShape shape() const override { return ColliderShape::Terrain; }
    void shapeKey(float out[6]) const override;

private:
    friend void registerPhysicsComponents();
    int columns_ = 0;
    int rows_ = 0;
    Vec2 size_{0, 0};
    std::vector<float> heights_;
};

}  // namespace kestrel
