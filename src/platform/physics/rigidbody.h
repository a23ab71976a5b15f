#pragma once
// A rigid body: the object moves under forces, gravity and contacts, and the
// physics step writes its pose back into the object's transform.
//
// The component keeps the body's state itself (velocity, pending forces), so it
// can be used before a physics world exists or before the body is built; the
// world reads it before each step and writes it back after. Colliders on this
// object and on children down to the next Rigidbody form the body's shape.
//
// Units: metres, seconds, kilograms; angular values in radians per second.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace kestrel {

class PhysicsWorld;

enum class ForceMode {
    Force,           // newtons, spread over the next physics step: dv = F / m × h
    Acceleration,    // m/s², over the next step whatever the mass: dv = a × h
    Impulse,         // N·s, at once: dv = I / m
    VelocityChange,  // m/s, at once: dv = v
};

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    // A spawned copy takes the settings and the velocities, never the world's body.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // Kilograms. Values below kMinMass are raised to it (a body always has mass).
    float mass = 1.0f;
    // Linear drag per second: each step the velocity is divided by (1 + drag × h),
    // so 0 keeps it and 1 loses about 1 % per 0.02 s step.
    float drag = 0.0f;
    // The same for the angular velocity.
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved only by its transform (or position/rotation writes); pushes dynamic
    // bodies but is never pushed. Forces are ignored while kinematic.
    bool isKinematic = false;
    // A round or shell: small, fast and alone in its path. It flies by its velocity
    // (gravity, drag and forces included) outside the solver, and each step its
    // shape's inner sphere is swept along the path: at the first thing it would
    // collide with it stops at the surface, loses the part of its velocity that goes
    // into it, and the contact is handed out as any other. It passes through what it
    // is told to ignore and through triggers (entering those that hold it at the end
    // of a step), and pushes nothing. Nothing stops at it or pushes it (two
    // projectiles pass through each other), but rays and sphere overlaps find it.
    // Without a collider it only flies (wreckage, sparks).
    bool isProjectile = false;

    static constexpr float kMinMass = 1e-4f;

    // World pose of the body (the object's transform). Writes move the body at
    // the next physics step without changing its velocity.
    Vec3 position() const;
    Quat rotation() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);

    const Vec3& velocity() const { return velocity_; }
    void setVelocity(const Vec3& v) { velocity_ = v; }
    // Radians per second about the world axes.
    const Vec3& angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(const Vec3& w) { angularVelocity_ = w; }

    // World-space force and torque. Force and Acceleration take effect over the
    // next physics step (and accumulate until then); Impulse and VelocityChange
    // change the velocity at once — except torque impulses, which need the
    // body's inertia and so land at the next step too.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // The same, with the vector given in the body's own frame.
    void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // A push away from a blast, as a player expects it: full at the centre,
    // nothing at the radius, and thrown upwards a little.
    //   d      = distance from `center` to the body's position
    //   if radius > 0 and d ≥ radius: no effect
    //   scale  = 1 − d / radius (1 when radius ≤ 0: no fall-off)
    //   dir    = normalised (position − (center − up × upwardsModifier)),
    //            straight up when that is zero
    //   addForce(dir × strength × scale, mode)
    // So the fall-off is linear in distance, and a positive upwardsModifier
    // lowers the apparent centre, tilting the push upwards (the lift).
    void addExplosionForce(float strength, const Vec3& center, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    // Velocity of a point fixed to the body (world space).
    Vec3 pointVelocity(const Vec3& worldPoint) const;

    void onEnable() override;
    void onDisable() override;

    // The world this body is live in (null while it is not) and its index there.
    PhysicsWorld* world() const { return world_; }
    int worldSlot() const { return slot_; }

private:
    friend class PhysicsWorld;

    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    Vec3 pendingForce_{0, 0, 0};          // N, world
    Vec3 pendingTorque_{0, 0, 0};         // N·m, world
    Vec3 pendingTorqueImpulse_{0, 0, 0};  // N·m·s, world
    Vec3 pendingAngularAccel_{0, 0, 0};   // rad/s², world
    PhysicsWorld* world_ = nullptr;       // the world this body is live in
    int slot_ = -1;                       // its index there
};

}  // namespace kestrel
