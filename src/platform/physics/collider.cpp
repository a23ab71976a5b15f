/*
 * Ties colliders to the physics world and supplies the data from which it notices shape edits.
 * Enabling hands a collider to the current world, disabling detaches it, and destruction also
 * makes the world forget it. Box, sphere and capsule edits show up in the six-float key, while
 * mesh and terrain setters bump the revision.
 */
#include "platform/physics/collider.h"

#include "platform/core/transform.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

// world_ and slot_ are left at their defaults: the copy is not in the source's world and must be
// attached by itself.
Collider::Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center), revision_(o.revision_) {}

Collider::~Collider() {
    if (world_) {
        world_->detach(this);
        world_->forget(this);
    }
    if (PhysicsWorld* w = PhysicsWorld::current(); w && w != world_) w->forget(this);
}

void Collider::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->attach(this);
}

void Collider::onDisable() {
    if (world_) world_->detach(this);
}

Rigidbody* Collider::attachedRigidbody() const { return world_ ? world_->ownerOf(this) : nullptr; }

void BoxCollider::shapeKey(float out[6]) const {
    const float k[6] = {size.x, size.y, size.z, center.x, center.y, center.z};
    std::copy(k, k + 6, out);
}

void SphereCollider::shapeKey(float out[6]) const {
    const float k[6] = {radius, 0, 0, center.x, center.y, center.z};
    std::copy(k, k + 6, out);
}

void CapsuleCollider::shapeKey(float out[6]) const {
    const float k[6] = {radius, height, static_cast<float>(direction), center.x, center.y, center.z};
    std::copy(k, k + 6, out);
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    touch();
}

void MeshCollider::shapeKey(float out[6]) const {
    const float k[6] = {0, 0, 0, center.x, center.y, center.z};
    std::copy(k, k + 6, out);
}

bool TerrainCollider::setHeights(int columns, int rows, Vec2 size, std::vector<float> heights) {
    // Written as !(x > 0) so that NaN is refused too. All checks come before the first assignment,
    // so a refused call keeps the old field.
    if (columns < 2 || rows < 2 || !(size.x > 0.0f) || !(size.y > 0.0f)) return false;
    if (heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) return false;
    if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); })) return false;
    columns_ = columns;
    rows_ = rows;
    size_ = size;
    heights_ = std::move(heights);
    touch();
    return true;
}

float TerrainCollider::heightAt(float x, float z) const {
    // An unset field has size 0; returning here avoids dividing by it.
    if (columns_ < 2 || rows_ < 2 || heights_.size() != static_cast<size_t>(columns_) * rows_) return 0.0f;
    const float fx = std::clamp(x / size_.x * (columns_ - 1), 0.0f, static_cast<float>(columns_ - 1));
    const float fz = std::clamp(z / size_.y * (rows_ - 1), 0.0f, static_cast<float>(rows_ - 1));
    // Capped so that i + 1 is a valid sample. With 3 columns over 10 metres, x = 7.5 gives fx 1.5,
    // i 1, u 0.5; the far edge x = 10 gives i 1, u 1.
    const int i = std::min(static_cast<int>(fx), columns_ - 2);
    const int j = std::min(static_cast<int>(fz), rows_ - 2);
    const float u = fx - i, v = fz - j;
    auto at = [&](int a, int b) { return heights_[static_cast<size_t>(b) * columns_ + a]; };
    return (at(i, j) * (1 - u) + at(i + 1, j) * u) * (1 - v) + (at(i, j + 1) * (1 - u) + at(i + 1, j + 1) * u) * v;
}

void TerrainCollider::shapeKey(float out[6]) const {
    // Rows and heights are not in the key; setHeights reports them through touch().
    const float k[6] = {size_.x, size_.y, static_cast<float>(columns_), center.x, center.y, center.z};
    std::copy(k, k + 6, out);
}

}  // namespace kestrel
