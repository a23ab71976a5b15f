#pragma once
// The flight model of one aircraft, on its root object beside a Rigidbody.
//
// Every physics step it turns the control values roll, pitch and yaw (degrees
// per step) — or, in auto-pilot, a smoothed target point — into a wanted
// orientation, turns the body towards it and sets the body's velocity along
// the nose at Speed + MoveSpeed. The aircraft always flies forward: no stall,
// lift or throttle to zero. Without a rigid body it does nothing.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace kestrel {

class DamageManager;
class WeaponController;
class SceneObject;

class FlightSystem : public Component {
public:
    // Units per second: the cruise part of the speed.
    float Speed = 50.0f;
    // What MoveSpeed is drawn towards while speeding up.
    float SpeedMax = 60.0f;
    // Per second: how fast the body turns onto the wanted orientation.
    float RotationSpeed = 50.0f;
    // Degrees per physics step for a full input.
    float SpeedPitch = 2.0f;
    float SpeedRoll = 3.0f;
    // Gain of TurnControl.
    float SpeedYaw = 1.0f;
    // Per second: smoothing of the auto-pilot's target point.
    float DampingTarget = 10.0f;
    bool AutoPilot = false;
    // Levelling aid of manual flight; the player's control rewrites it each frame.
    bool SimpleControl = false;
    // In auto-pilot, steer at PositionTarget; otherwise hold the heading.
    bool FollowTarget = false;
    Vec3 PositionTarget{0, 0, 0};
    // Found on the object when it starts; empty when there is none.
    Ref<DamageManager> DamageManage;
    Ref<WeaponController> WeaponControl;
    // Control values, degrees per physics step.
    float roll = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    // Clamp of the roll (x) and pitch (y) inputs.
    Vec2 LimitAxisControl{2, 1};
    // Which Euler angles the levelling aid pulls to 1 degree (not 0).
    bool FixedX = false;
    bool FixedY = false;
    bool FixedZ = false;
    // Kilograms, given to the body when the object starts.
    float Mess = 30.0f;
    // Set the body's velocity outright, or ease it at DampingVelocity per second.
    bool DirectVelocity = true;
    float DampingVelocity = 5.0f;
    // An on-screen slider's object; nothing here reads it.
    Ref<SceneObject> myslider;

    // Roll (x) and pitch (y) input, clamped by LimitAxisControl. With
    // SimpleControl the pitch limit becomes the roll limit, for good.
    void AxisControl(Vec2 axis);
    void TurnControl(float turn);
    // Draws MoveSpeed towards SpeedMax; a negative delta does nothing (no brake).
    void SpeedUp(float delta);
    void SpeedUp();
    void AdjustSpeed(float newSens);

    // The private state, for the indicators and tests.
    float moveSpeed() const { return MoveSpeed; }
    const Vec3& smoothedTarget() const { return positionTarget; }
    const Quat& wantedRotation() const { return mainRot; }

    void start() override;
    void fixedUpdate() override;

private:
    float MoveSpeed = 10.0f;
    Vec3 positionTarget{0, 0, 0};
    Quat mainRot{1, 0, 0, 0};
};

}  // namespace kestrel
