#pragma once
// What a projectile does when it hits: "ApplyDamage" to what it touched, or for
// an explosive one to every collider in range (each collider gets the full
// damage: an aircraft with three colliders in the blast gets three messages),
// pushes bodies away, spawns the impact effect, lets the trail fade, and goes.

#include "weapons/damage_package.h"
#include "weapons/weapon_base.h"

namespace kestrel {

class Damage : public DamageBase {
public:
    bool Explosive = false;
    float ExplosionRadius = 20;
    float ExplosionForce = 1000;
    bool HitedActive = true;       // contacts trigger the projectile
    float TimeActive = 0;          // seconds; above 0 it detonates by itself
    bool RandomTimeActive = false; // TimeActive drawn from [TimeActive / 2, TimeActive] at start
    Ref<SceneObject> DestroyAfterObject;  // child trail that outlives the projectile
    float DestryAfterDuration = 10;

    // Detonates now. Runs once: a contact and the life timer landing in the same
    // frame must not explode (and damage) twice.
    void Active();
    void NormalDamage(const Contact& collision);
    void ExplosionDamage();

    void start() override;
    void update() override;
    void onContact(const Contact& contact) override;

    bool detonated() const { return detonated_; }

private:
    float timetemp = 0;
    bool detonated_ = false;
};

}  // namespace kestrel
