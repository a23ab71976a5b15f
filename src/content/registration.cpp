#include "content/registration.h"

namespace kestrel {

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each subsystem's registration is called from here as it lands.
}

}  // namespace kestrel
