#pragma once
// Registers the flight subsystem's components by class name.

namespace kestrel {

void registerFlightComponents();

}  // namespace kestrel
