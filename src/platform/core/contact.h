#pragma once
// What a contact or trigger-entry hook is told: the other side, where, and how
// hard. Filled in by the physics world after each step.

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace kestrel {

class Component;
class SceneObject;

struct Contact {
    Ref<Component> collider;      // the other object's collider (a physics Collider)
    Ref<SceneObject> object;      // the object that collider belongs to
    Ref<Component> body;          // the other side's rigid body, when it has one
    Vec3 point{0, 0, 0};          // world contact point
    Vec3 normal{0, 1, 0};         // world normal, pointing from the other side towards us
    Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace kestrel
