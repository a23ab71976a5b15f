#pragma once
// The hit record sent with "ApplyDamage": how many hit points to remove and
// who caused them (the firing aircraft, or for a crash the object hit; may be empty).

#include "platform/core/core.h"

#include <cstdint>

namespace kestrel {

struct DamagePackage {
    int32_t Damage = 0;
    Ref<SceneObject> Owner;
};

}  // namespace kestrel
