#include "weapons/missile_warning.h"

#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "weapons/projectiles.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// Where on the screen's edge (pixels, origin top-left) an arrow from the centre
// towards screen point `s` (origin bottom-left, z < 0 behind the camera) sits,
// and the unit direction it points along.
struct EdgeArrow {
    Vec2 tip{0, 0};
    Vec2 dir{0, -1};
};

EdgeArrow edgeArrow(const Vec3& s, float w, float h, float inset) {
    Vec2 c{w * 0.5f, h * 0.5f};
    Vec2 d{s.x - c.x, (h - s.y) - c.y};
    if (s.z < 0) d = -d;  // behind: the projection mirrors through the centre
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    EdgeArrow a;
    if (len < 1e-3f) d = {0, 1}, len = 1;  // dead behind or ahead: point down, at the tail
    a.dir = d / len;
    // Scale the direction out to the inset rectangle's border.
    float hx = c.x - inset, hy = c.y - inset;
    float k = std::min(std::fabs(a.dir.x) > 1e-4f ? hx / std::fabs(a.dir.x) : 1e9f,
                       std::fabs(a.dir.y) > 1e-4f ? hy / std::fabs(a.dir.y) : 1e9f);
    // A missile seen on the screen gets its arrow at the missile, not at the edge.
    if (s.z > 0 && len < k) k = len;
    a.tip = c + a.dir * k;
    return a;
}
}  // namespace

std::vector<SceneObject*> MissileWarning::threats() const {
    std::vector<SceneObject*> out;
    for (const Tracked& t : tracked_)
        if (SceneObject* m = t.missile.get(); m && t.seen) out.push_back(m);
    return out;
}

void MissileWarning::update() {
    for (Tracked& t : tracked_) t.seen = false;
    const Vec3 me = transform().position();
    SceneObject* nearest = nullptr;
    float best = 0;
    Scene& scene = Scene::current();
    for (const std::string& tag : MissileTag) {
        for (SceneObject* o : scene.findObjectsWithTag(tag)) {
            auto* m = o->getComponent<MoverMissile>();
            if (!m || m->Target.get() != &object()) continue;
            const Vec3 p = o->transform().position();
            auto it = std::find_if(tracked_.begin(), tracked_.end(), [&](const Tracked& t) { return t.missile.get() == o; });
            if (it == tracked_.end()) {
                tracked_.push_back({Ref<SceneObject>(o), p, true});
                it = tracked_.end() - 1;
            }
            it->lastPosition = p;
            it->seen = true;
            float d = math::distance(p, me);
            if (!nearest || d < best) nearest = o, best = d;
        }
    }
    // Missiles that stopped homing since the last frame: gone (went off) or lost the jet.
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->seen) {
            ++it;
            continue;
        }
        bool gone = it->missile.get() == nullptr;
        if (gone && math::distance(it->lastPosition, me) <= HitRadius)
            Log::info("Missile hit the jet");
        else
            Log::info("Missile evaded");
        it = tracked_.erase(it);
    }

    const double now = Time::time();
    if (nearest && !nearest_.get()) {
        Log::info("Missile warning");
        warnedSince_ = now;
        nextTone_ = now;
    }
    nearest_ = nearest;
    if (nearest && now >= nextTone_) {
        if (!Tone.empty()) WeaponsPlatform::get().playAtPoint(Tone, me);
        nextTone_ = now + ToneInterval;
    }
}

void MissileWarning::onGui() {
    if (GUI::hudHidden()) return;
    SceneObject* threat = nearest_.get();
    if (!threat) return;
    WeaponsPlatform& p = WeaponsPlatform::get();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Blinks with the tone: lit for the first 60 % of each interval.
    const double phase = std::fmod(Time::time() - warnedSince_, static_cast<double>(std::max(ToneInterval, 0.05f)));
    const bool lit = phase < 0.6 * ToneInterval;
    const float u = std::max(1.0f, h / 720.0f);  // the cue grows with the screen
    if (lit) {
        const float bw = 190 * u, bh = 44 * u, top = h * 0.22f;
        p.fillRect({w * 0.5f - bw * 0.5f, top, bw, bh}, {0, 0, 0, 0.45f});
        p.fillRect({w * 0.5f - bw * 0.5f, top, bw, 2 * u}, CueColor);
        p.fillRect({w * 0.5f - bw * 0.5f, top + bh - 2 * u, bw, 2 * u}, CueColor);
        p.styledLabel({w * 0.5f - bw * 0.5f, top, bw, bh}, "MISSILE", 30 * u, CueColor, true);
    }
    Component* cam = p.renderingCamera();
    if (!cam) cam = p.mainCamera();
    if (!cam) return;
    const EdgeArrow a = edgeArrow(p.worldToScreenPoint(*cam, threat->transform().position()), w, h, 46 * u);
    // A chevron of small squares: two strokes back from the tip, 30 degrees off the pointing line.
    const Vec2 n{-a.dir.y, a.dir.x};
    const float len = 30 * u, dot = 5 * u;
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 back = -a.dir * 0.866f + n * (0.5f * side);
        for (float s = 0; s <= len; s += dot * 0.6f) {
            Vec2 q = a.tip + back * s;
            p.fillRect({q.x - dot * 0.5f, q.y - dot * 0.5f, dot, dot}, CueColor);
        }
    }
}

}  // namespace kestrel
