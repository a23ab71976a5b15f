#include "content/registration.h"

#include "flight/flight_registration.h"
#include "platform/physics/physics_registration.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each subsystem's registration is called from here as it lands.
    registerPhysicsComponents();
    registerFlightComponents();
}

}  // namespace kestrel
