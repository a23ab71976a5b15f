#pragma once
// Registers Rigidbody and the colliders by class name, so scene files can make
// them and set their fields.

namespace kestrel {

void registerPhysicsComponents();

}  // namespace kestrel
