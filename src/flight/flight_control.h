#pragma once
// Registers the player control, camera, pilot, indicator and radar components.

namespace kestrel {

void registerFlightControlComponents();

}  // namespace kestrel
