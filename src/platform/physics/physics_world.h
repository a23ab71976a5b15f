#pragma once
// The physics world: Bullet behind a core Subsystem.
//
// Each fixed step (after every fixedUpdate hook):
//   1. colliders and bodies that went live or changed since the last step are
//      (re)built; static and kinematic ones are moved to their transforms, and
//      dynamic bodies whose transform was written by game code are moved too
//   2. projectiles (Rigidbody::isProjectile) fly their paths, each sweeping its
//      own; each other body's velocity and pending forces go to Bullet, which
//      steps by h
//   3. dynamic bodies' poses are written into their transforms and their
//      velocities into their components
//   4. contact begin and trigger entry are handed out, once per new pair of
//      colliders, to both sides (to the collider's object and, when different,
//      its body's object). Staying in contact sends nothing more. A pair whose
//      side is already destroyed (or being destroyed this frame) when its turn
//      comes is skipped; once a pair is begun both sides hear of it, so a
//      projectile that destroys itself on contact still reaches its target.
//      Contact::relativeVelocity is the receiver's body velocity minus the
//      other's (zero for static scenery), as they were before the step.
//
// Bullet's types stay in physics_world.cpp. The world is not owned by the
// engine: make it after the Engine and destroy it before.

#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class Collider;
class Rigidbody;
class SceneObject;

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};  // surface normal at the hit, facing the ray's origin side
    float distance = 0.0f;
    // Valid until the end of the frame (objects are freed then); keep a Ref to hold on.
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body, if any
    SceneObject* object = nullptr;   // the collider's object
};

enum class QueryTriggers { Ignore, Collide };
// Scenery: only colliders without a rigid body (terrain, buildings, runways) — a ray
// looking for the ground skips jets and rounds at no cost.
enum class QueryBodies { All, Scenery };

class PhysicsWorld : public Subsystem {
public:
    // Plugs into `engine` and becomes the current world; takes in every live
    // rigid body and collider of the engine's scene.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world made last and not yet destroyed; null when there is none.
    static PhysicsWorld* current();

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g) { gravity_ = g; }

    void fixedStep(float h) override;

    // First collider hit by the ray from `origin` along `direction` (normalised
    // here; a zero direction hits nothing) within `maxDistance`. Objects being
    // destroyed are passed through.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                 QueryTriggers triggers = QueryTriggers::Ignore, QueryBodies bodies = QueryBodies::All);
    // Every collider touching the sphere, once each, in no particular order;
    // triggers included unless told otherwise. A non-positive radius finds nothing.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    void overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                       QueryTriggers triggers = QueryTriggers::Collide);
    // No contacts (and no CCD stops) between the two colliders' bodies while
    // both exist; `ignore` false lifts it. Holds across deactivation, ends when
    // either collider is destroyed. A collider that belongs to a body with
    // several colliders makes the whole body pass through the other.
    void ignoreCollision(Collider* a, Collider* b, bool ignore = true);
    bool collisionIgnored(const Collider* a, const Collider* b) const;

    // Counts, for tests and the developer overlay.
    size_t bodyCount() const;
    size_t colliderCount() const;

    // Called by the components as they go live and leave.
    void attach(Rigidbody* body);
    void detach(Rigidbody* body);
    void attach(Collider* collider);
    void detach(Collider* collider);
    void forget(Collider* collider);  // destroyed: drop its ignore pairs
    Rigidbody* ownerOf(const Collider* collider) const;

    struct Impl;  // Bullet's side, in the source

private:
    std::unique_ptr<Impl> impl_;
    Engine& engine_;
    PhysicsWorld* previous_ = nullptr;
    Vec3 gravity_{0, -9.81f, 0};
};

// Queries on the current world; without one they find nothing.
namespace physics {
bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
             QueryTriggers triggers = QueryTriggers::Ignore, QueryBodies bodies = QueryBodies::All);
std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                     QueryTriggers triggers = QueryTriggers::Collide);
void ignoreCollision(Collider* a, Collider* b, bool ignore = true);
}  // namespace physics

}  // namespace kestrel
