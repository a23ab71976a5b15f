#pragma once
// The two records a launcher fills in on every projectile it spawns: who fired,
// at what (the locked target), and which tags count as enemies.

#include "platform/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

// Base of WeaponLauncher and of the projectile movers.
class WeaponBase : public Component {
public:
    Ref<SceneObject> Owner;   // the aircraft that owns the weapon or fired the projectile
    Ref<SceneObject> Target;  // a projectile's target, handed over by its launcher; may be empty
    std::vector<std::string> TargetTag{"Enemy"};
    bool RigidbodyProjectile = false;
    Vec3 TorqueSpeedAxis{0, 0, 0};  // degrees per second about local x, y, z, given by each shot
    Ref<SceneObject> TorqueObject;  // a part that spins when firing (rotary barrels)
};

// Base of the projectile damage component.
class DamageBase : public Component {
public:
    Ref<SceneObject> Effect;     // template spawned where the projectile hits
    float LifeTimeEffect = 3;    // seconds that effect lives
    Ref<SceneObject> Owner;      // the aircraft that fired
    int32_t Damage = 20;         // hit points per hit
    std::vector<std::string> TargetTag{"Enemy"};
};

}  // namespace kestrel
