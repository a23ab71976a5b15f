#pragma once
// Projectile movers. A projectile template carries one mover, a Damage, a rigid
// body and a collider; its launcher sets Owner, Target and TargetTag at spawn.

#include "weapons/weapon_base.h"

#include <cstdint>

namespace kestrel {

// A straight, fast bullet.
class MoverBullet : public WeaponBase {
public:
    int32_t Lifetime = 0;  // seconds until it is destroyed; templates set it
    float Speed = 80;      // units per second
    float SpeedMax = 80;
    float SpeedMult = 1;   // units per second per second while below SpeedMax

    void start() override;
    void fixedUpdate() override;

private:
    Ref<Component> body_;  // looked up once: the step runs for every live round
};

// A missile that turns towards its target, can find one by itself, wobbles,
// accelerates, and detonates half a second before its life ends.
//
// Its velocity each step is forward x Speed x h (units per second), so Speed is
// in effect a distance per physics step: with h = 0.02, Speed 80 flies at 1.6
// units per second. Templates choose Speed with that in mind.
class MoverMissile : public WeaponBase {
public:
    float Damping = 3;  // turns by (dt x Damping) of the remaining angle per frame
    float Speed = 80;
    float SpeedMax = 80;
    float SpeedMult = 1;
    Vec3 Noise{20, 20, 20};           // largest velocity jitter per axis, units per second
    float TargetLockDirection = 0.5f; // lowest cosine to the target (60 degree half-angle)
    int32_t DistanceLock = 70;        // search range of a seeker
    int32_t DurationLock = 40;        // frames flown before a seeker searches
    bool Seeker = false;
    float LifeTime = 5;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    bool isLocked() const { return locked; }
    int32_t framesFlown() const { return timetorock; }

private:
    void search();

    Ref<Component> body_;
    bool locked = false;
    int32_t timetorock = 0;
    float timeCount = 0;
    std::vector<SceneObject*> nearScratch_;  // lock candidates from the scene's grid
};

}  // namespace kestrel
