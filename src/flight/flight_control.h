#pragma once
// Registers the player control, camera, pilot, indicator and radar components.

namespace kestrel {

// Also binds the flight components' engine seam to the engine's modules.
void registerFlightControlComponents();
// Binds the seam again (after a test has installed and removed its own).
void installFlightEngineAdapter();

}  // namespace kestrel
