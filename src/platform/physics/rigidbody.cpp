/*
 * Queues forces and torques for the next physics step, or changes the velocities at once,
 * depending on the mode. The relative and explosion variants only work out a vector and pass it to
 * addForce or addTorque, where the kinematic check sits. Pose lives in the transform, and world_
 * ties the body to a world from attach to detach.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world.h"

#include <algorithm>

namespace kestrel {

// Pending sums, world_ and slot_ are left to their in-class defaults, so forces queued on the
// source are not applied twice.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      isProjectile(o.isProjectile),
      velocity_(o.velocity_),
      angularVelocity_(o.angularVelocity_) {}

Rigidbody::~Rigidbody() {
    if (world_) world_->detach(this);
}

void Rigidbody::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->attach(this);
}

void Rigidbody::onDisable() {
    if (world_) world_->detach(this);
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::setPosition(const Vec3& p) { transform().setPosition(p); }
void Rigidbody::setRotation(const Quat& q) { transform().setRotation(math::normalize(q)); }

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (isKinematic) return;
    // Keeps the Impulse division finite when mass is zero or negative.
    const float m = std::max(mass, kMinMass);
    switch (mode) {
        case ForceMode::Force: pendingForce_ += f; break;
        // Stored as a force: 3 m/s² on 2 kg queues 6 N.
        case ForceMode::Acceleration: pendingForce_ += f * m; break;
        case ForceMode::Impulse: velocity_ += f / m; break;
        case ForceMode::VelocityChange: velocity_ += f; break;
    }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: pendingTorque_ += t; break;
        // Kept apart because turning it into a torque would need the inertia.
        case ForceMode::Acceleration: pendingAngularAccel_ += t; break;
        case ForceMode::Impulse: pendingTorqueImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocity_ += t; break;
    }
}

void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(rotation() * f, mode); }
void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode mode) { addTorque(rotation() * t, mode); }

void Rigidbody::addExplosionForce(float strength, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const Vec3 p = position();
    const float d = math::distance(p, center);
    float scale = 1.0f;
    if (radius > 0.0f) {
        if (d >= radius) return;
        // With radius 10 and d 4, scale is 0.6.
        scale = 1.0f - d / radius;
    }
    // The lowered centre affects direction only; d still uses the real one.
    Vec3 dir = math::normalize(p - (center - math::kUp * upwardsModifier));
    if (dir == Vec3(0)) dir = math::kUp;
    addForce(dir * (strength * scale), mode);
}

Vec3 Rigidbody::pointVelocity(const Vec3& worldPoint) const {
    // Spin (0, 2, 0) at offset (3, 0, 0) adds (0, 0, -6).
    return velocity_ + math::cross(angularVelocity_, worldPoint - position());
}

}  // namespace kestrel
