#pragma once
// The coins a kill paid, floating up from where the enemy went down: "+135" in gold,
// rising and fading over `Duration` seconds. One KillPopups on the player's jet draws
// them all in the HUD pass (so they hide under panels with the rest of the HUD), and
// plays KillSound once for each kill that paid (the kill's own cue, apart from the blast).

#include "platform/audio/audio.h"
#include "platform/core/core.h"

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

namespace kestrel {

class KillPopups : public Component {
public:
    float Duration = 1.6f;  // seconds
    float Rise = 70;        // pixels at a 720-high screen
    Color TextColor{1.0f, 0.84f, 0.25f, 1.0f};
    std::shared_ptr<AudioClip> KillSound;
    float KillVolume = 0.8f;

    // A kill at world point `at` paid `coins`.
    static void add(const Vec3& at, int coins);
    // The popups still showing (for tests).
    static size_t showing();

    void start() override;
    void update() override;
    void onGui() override;

private:
    uint64_t heard_ = 0;  // kills already sounded
};

}  // namespace kestrel
