#pragma once
// What the pilot of the player's jet feels of a fight: a red flash round the screen's
// edge each time the jet is hit, a warning tone every `LowHealthInterval` seconds while
// its health is below `LowHealthFraction`, and a hit marker round the middle of the
// screen (where the gun's crosshair sits) when one of its shots hits something that
// has hit points. Drawn on the HUD, so it hides under panels with the rest.

#include "weapons/weapons_platform.h"

namespace kestrel {

class CombatFeedback : public Component {
public:
    SoundClip LowHealthTone;
    float LowHealthFraction = 0.25f;
    float LowHealthInterval = 1.0f;  // seconds
    float FlashTime = 0.45f;         // seconds the red edge takes to fade
    float MarkerTime = 0.25f;        // seconds a hit marker shows
    Color FlashColor{0.9f, 0.05f, 0.02f, 0.55f};
    Color MarkerColor{1.0f, 1.0f, 1.0f, 0.95f};

    // Told by DamageManager of every hit it takes: a hit whose owner carries a
    // CombatFeedback shows that jet's hit marker.
    static void hitLanded(SceneObject* owner);

    void start() override;
    void update() override;
    void onGui() override;

    float flash() const { return flash_; }
    bool markerShown() const { return marker_ > 0; }
    bool lowHealth() const { return low_; }

private:
    int32_t lastHP_ = 0;
    float flash_ = 0;   // 1 at a hit, fading to 0
    float marker_ = 0;  // seconds left
    bool low_ = false;
    double nextTone_ = 0;
};

}  // namespace kestrel
