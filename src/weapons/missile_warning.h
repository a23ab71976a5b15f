#pragma once
// The incoming-missile warning on the player's jet: while a missile of one of
// `MissileTag`'s tags homes on this object, a tone repeats every `ToneInterval`
// seconds and the HUD blinks "MISSILE" with an arrow on the screen's edge that
// points at the nearest such missile. It also tells the log how each missile
// that homed on the jet ended: "Missile hit the jet" when it went off within
// `HitRadius` of it, "Missile evaded" when it lost the jet or went off farther away.

#include "weapons/weapons_platform.h"

#include <string>
#include <vector>

namespace kestrel {

class MissileWarning : public Component {
public:
    std::vector<std::string> MissileTag{"EnemyRound"};
    SoundClip Tone;            // played once per ToneInterval while warned
    float ToneInterval = 0.5f; // seconds
    float HitRadius = 20;      // a missile gone within this of the jet counts as a hit
    Color CueColor{1.0f, 0.22f, 0.15f, 1.0f};

    void update() override;
    void onGui() override;

    // True while at least one missile homes on the jet.
    bool warned() const { return nearest_.get() != nullptr; }
    // The nearest homing missile, or null.
    SceneObject* nearestThreat() const { return nearest_.get(); }
    // Every missile homing on the jet as of the last frame.
    std::vector<SceneObject*> threats() const;

private:
    struct Tracked {
        Ref<SceneObject> missile;
        Vec3 lastPosition{0, 0, 0};
        bool seen = false;  // still homing this frame
    };
    std::vector<Tracked> tracked_;
    Ref<SceneObject> nearest_;
    double nextTone_ = 0;
    double warnedSince_ = 0;
};

}  // namespace kestrel
