#pragma once
// Registers the weapons folder's components by class name: weapons and their
// projectiles, damage, effects and ground targets.

namespace kestrel {

// Also binds the weapons' engine seam to the engine's modules.
void registerWeaponsComponents();

}  // namespace kestrel
