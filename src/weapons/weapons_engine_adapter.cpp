// The weapons' seam bound to the engine's modules. Until the physics, audio, UI
// and render modules are in, the built-in services stand (no bodies, no sounds);
// each module's calls are added here as it lands.
#include "weapons/weapons_platform.h"

namespace kestrel {

void installWeaponsEngineAdapter() {}

}  // namespace kestrel
