#pragma once
// Registers the flight folder's components by class name: the flight model, the
// spawners, the player's control, cameras, pilots, indicators and the radar.

namespace kestrel {

// Also binds the flight components' engine seam to the engine's modules.
void registerFlightComponents();

}  // namespace kestrel
