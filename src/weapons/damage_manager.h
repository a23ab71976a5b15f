#pragma once
// Hit points and death of an aircraft, crash damage, death receivers and repair points.
//
// Messages (delivered to the components of one object only, so DamageManager,
// FlightOnHit and the death receivers sit on the object whose collider is hit):
//   "ApplyDamage"  DamagePackage   -> DamageManager::ApplyDamage
//   "OnDead"       Ref<SceneObject> (the killer) -> FlightOnDead::OnDead and subclasses

#include "weapons/damage_package.h"
#include "weapons/weapons_platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

class DamageManager : public Component {
public:
    std::vector<SoundClip> HitSound;  // one is played per hit
    Ref<SceneObject> Effect;          // wreck template spawned on death
    int32_t HP = 100;                 // its value at start is the maximum
    Ref<SceneObject> OnFireParticle;  // object with the fire particle system shown below half health
    Ref<SceneObject> healthbar;       // image widget with a fill amount (player's jet)
    bool isPlayer = false;

    // Ignored once HP is 0 or less, so a blast reaching several colliders of one
    // aircraft kills, counts and pays once.
    void ApplyDamage(DamagePackage dm);
    void Dead();

    void start() override;
    void update() override;

    int32_t maxHP() const { return HPmax; }

private:
    int32_t HPmax = 0;
    float totalhealth = 0;
};

// Crash damage: contact with an object of one of `Tag` hurts, `AirportTag` never does.
class FlightOnHit : public Component {
public:
    std::vector<std::string> Tag{"Scene"};
    std::string AirportTag = "Airport";
    int32_t Damage = 100;
    std::vector<SoundClip> SoundOnHit;
    bool hit = false;  // result of the last contact test

    void onContact(const Contact& contact) override;
};

// Base of the death receivers.
class FlightOnDead : public Component {
public:
    virtual void OnDead(Ref<SceneObject> killer);
};

// Carried by enemy aircraft; rewards come from DamageManager::Dead, so it does nothing.
class EnemyDead : public FlightOnDead {
public:
    void OnDead(Ref<SceneObject> killer) override;
};

// The player's death ends the level.
class PlayerDead : public FlightOnDead {
public:
    void OnDead(Ref<SceneObject> killer) override;
};

// A repair point: every entry adds HPFill, with no upper bound.
class HealActive : public Component {
public:
    int32_t HPFill = 100;

    void onTriggerEnter(const Contact& contact) override;
};

}  // namespace kestrel
