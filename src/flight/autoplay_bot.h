#pragma once
// The --autoplay bot: a player that flies the jet, aims at the nearest enemy and
// fires. It writes the touch-input layer's "Mouse X", "Mouse Y" and "Fire1" as its
// own input source ("bot"), so PlayerController reads it exactly as it reads
// the stick (Sensitivity applies) and any other source still adds to it.
//
// Add it to the engine after the input system: each frame it looks at the jet of
// the active PlayerManager and the nearest object tagged "Enemy".

#include "platform/core/core.h"

namespace kestrel {

class AutoplayBot : public Subsystem {
public:
    // Below this height the bot pulls up whatever it is chasing.
    float minHeight = 60;
    // Fire when the target is within this cosine of the nose and this close.
    float fireCosine = 0.97f;
    float fireDistance = 600;

    void beginFrame() override;
    void sceneUnloading() override { release(); }

    bool firing() const { return firing_; }

private:
    void release();
    bool firing_ = false;
};

}  // namespace kestrel
