/*
 * Turns steering into the motion of a rigid body. The control calls only ease roll, pitch, yaw and
 * MoveSpeed; fixedUpdate() then builds rotation and velocity from them, or from a target point on
 * auto-pilot. start() has to run first.
 */
#include "flight/flight_system.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "weapons/damage_manager.h"
#include "weapons/weapon_controller.h"

namespace kestrel {

void FlightSystem::start() {
    DamageManage = getComponent<DamageManager>();
    WeaponControl = getComponent<WeaponController>();
    // Without this the first steps would turn the plane away from the attitude it was placed in.
    mainRot = transform().rotation();
    if (Rigidbody* body = getComponent<Rigidbody>()) body->mass = Mess;
}

void FlightSystem::AxisControl(Vec2 axis) {
    if (SimpleControl) LimitAxisControl.y = LimitAxisControl.x;
    const float cx = math::clamp(axis.x, -LimitAxisControl.x, LimitAxisControl.x);
    const float cy = math::clamp(axis.y, -LimitAxisControl.y, LimitAxisControl.y);
    const float dt = Time::deltaTime();
    // Eases by dt of the gap, so a centred stick brings the rate back to zero gradually.
    roll = math::lerp(roll, SpeedRoll * cx, dt);
    pitch = math::lerp(pitch, SpeedPitch * cy, dt);
}

void FlightSystem::TurnControl(float turn) { yaw += Time::deltaTime() * turn * SpeedYaw; }

void FlightSystem::SpeedUp(float delta) {
    if (delta < 0.0f) return;
    MoveSpeed = math::lerp(MoveSpeed, SpeedMax, delta * 10.0f * Time::deltaTime());
}

void FlightSystem::SpeedUp() { MoveSpeed = math::lerp(MoveSpeed, SpeedMax, 10.0f * Time::deltaTime()); }

void FlightSystem::AdjustSpeed(float newSens) { Speed = newSens; }

void FlightSystem::fixedUpdate() {
    Rigidbody* body = getComponent<Rigidbody>();
    if (!body) return;
    const float h = Time::deltaTime();  // the step length inside a physics step

    if (!AutoPilot) {
        mainRot = mainRot * math::euler(pitch, yaw, -roll);
        if (SimpleControl) {
            Vec3 e = math::eulerAngles(mainRot);
            if (FixedX) e.x = 1.0f;
            if (FixedY) e.y = 1.0f;
            if (FixedZ) e.z = 1.0f;
            mainRot = math::lerp(mainRot, math::euler(e), 2.0f * h);
        }
        body->setRotation(math::lerp(body->rotation(), mainRot, h * RotationSpeed));
    } else if (FollowTarget) {
        // The point steered at trails the goal PositionTarget: h 0.02 and DampingTarget 10 close a
        // fifth of the gap per step.
        positionTarget = math::lerp(positionTarget, PositionTarget, h * DampingTarget);
        const Vec3 n = math::normalize(transform().inverseTransformPoint(positionTarget));
        mainRot = math::lookRotation(positionTarget - transform().position(), math::kUp);
        body->setRotation(math::lerp(body->rotation(), mainRot, h * RotationSpeed * 0.01f));
        // lookRotation keeps the wings level, so the bank is added here from the target's side:
        // n.x = 0.5 gives a roll term of -5.
        body->setRotation(body->rotation() * math::euler(-2.0f * n.y, 0.0f, -10.0f * n.x));
    }

    // MoveSpeed settles at Speed, so a plane with Speed 50 cruises at 100.
    const Vec3 v = body->rotation() * math::kForward * (Speed + MoveSpeed);
    if (DirectVelocity) body->setVelocity(v);
    else body->setVelocity(math::lerp(body->velocity(), v, h * DampingVelocity));

    // Yaw must fade here because TurnControl only adds to it, whereas AxisControl pulls roll and
    // pitch towards the stick.
    yaw = math::lerp(yaw, 0.0f, h);
    MoveSpeed = math::lerp(MoveSpeed, Speed, h);
}

}  // namespace kestrel
