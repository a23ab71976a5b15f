#pragma once
// The coins a kill paid, floating up from where the enemy went down: "+135" in gold,
// rising and fading over `Duration` seconds. One KillPopups on the player's jet draws
// them all in the HUD pass (so they hide under panels with the rest of the HUD).

#include "platform/core/core.h"

#include <string>
#include <vector>

namespace kestrel {

class KillPopups : public Component {
public:
    float Duration = 1.6f;  // seconds
    float Rise = 70;        // pixels at a 720-high screen
    Color TextColor{1.0f, 0.84f, 0.25f, 1.0f};

    // A kill at world point `at` paid `coins`.
    static void add(const Vec3& at, int coins);
    // The popups still showing (for tests).
    static size_t showing();

    void onGui() override;
};

}  // namespace kestrel
