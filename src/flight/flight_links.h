#pragma once
// What flight asks of the game flow above it, filled in by the flow's registration
// (registerGameplayComponents). A link nobody filled gives the default named beside it.

#include <functional>

namespace kestrel {

struct FlightLinks {
    // The player's tilt-steering setting: steer by the gyroscope when the device has
    // one. Unfilled: on.
    static inline std::function<bool()> tiltSteering;
};

}  // namespace kestrel
