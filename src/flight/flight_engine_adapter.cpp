// The flight components' seam bound to the engine's modules. Each module's
// calls are added here as it lands; until then the built-in services stand.
#include "flight/flight_platform.h"

namespace kestrel {

void installFlightEngineAdapter() {}

}  // namespace kestrel
