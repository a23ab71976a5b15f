#include "content/registration.h"

#include "platform/physics/physics_registration.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each subsystem's registration is called from here as it lands.
    registerPhysicsComponents();
}

}  // namespace kestrel
