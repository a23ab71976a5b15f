#include "flight/autoplay_bot.h"

#include "flight/player_controller.h"
#include "platform/input/input.h"

#include <limits>

namespace kestrel {

void AutoplayBot::release() {
    Input::setSourceAxis("bot", "Mouse X", 0);
    Input::setSourceAxis("bot", "Mouse Y", 0);
    Input::setSourceButton("bot", "Fire1", false);
    firing_ = false;
}

void AutoplayBot::beginFrame() {
    Scene& scene = Scene::current();
    PlayerManager* pm = scene.findObjectOfType<PlayerManager>();
    if (!pm) {
        release();
        return;
    }
    const Transform& jet = pm->transform();
    const Vec3 pos = jet.position();
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (SceneObject* o : scene.findObjectsWithTag("Enemy")) {
        if (o->destroying()) continue;
        float d = math::distance(pos, o->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = o;
        }
    }
    float x = 0, y = 0;
    firing_ = false;
    if (best) {
        // The target's direction in the jet's frame: steer the nose onto it. "Mouse Y"
        // pushes the nose down, as the stick does.
        Vec3 l = math::normalize(jet.inverseTransformPoint(best->transform().position()));
        x = math::clamp(2.0f * l.x, -1.0f, 1.0f);
        y = math::clamp(-2.0f * l.y, -1.0f, 1.0f);
        if (l.z < 0) x = x < 0 ? -1.0f : 1.0f;  // behind: turn hard towards its side
        firing_ = l.z >= fireCosine && bestDistance <= fireDistance;
    }
    if (pos.y < minHeight) y = -1;  // pull up
    Input::setSourceAxis("bot", "Mouse X", x);
    Input::setSourceAxis("bot", "Mouse Y", y);
    Input::setSourceButton("bot", "Fire1", firing_);
}

}  // namespace kestrel
