/*
 * Keeps the corner map's markers and paints them. Each GUI pass rebuilds the blip list from tag
 * lookups in the current scene, then draws background, centre mark and blips through one painter
 * shared by all maps. Maps enter a static list when they awake and leave it when destroyed; marker
 * removal walks that list and records the object's key in each map's own set. Layout skips
 * recorded keys and drops those whose slot no longer resolves.
 */
#include "platform/minimap/minimap.h"

#include "platform/core/screen.h"
#include "platform/gui/gui.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {
// Weak handles: a map freed without its destroy hook reads as null, never as freed memory.
std::vector<Ref<Minimap>>& live() {
    static std::vector<Ref<Minimap>> v;
    return v;
}
// Generation in the high 32 bits, index in the low: generation 2, index 5 gives 0x200000005. An
// index reused under another generation is therefore a different key.
uint64_t key(const SceneObject& o) {
    SlotId id = o.slotId();
    return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}
}  // namespace

MinimapPainter& Minimap::painter() {
    static MinimapPainter p;
    return p;
}

void Minimap::awake() { live().emplace_back(this); }

void Minimap::onDestroy() {
    auto& v = live();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ref<Minimap>& r) { return !r || r.get() == this; }),
            v.end());
}

void Minimap::RemoveMarker(SceneObject& object) {
    // Reaches just the maps alive now; one that awakes later starts with an empty set.
    for (const Ref<Minimap>& r : live())
        if (Minimap* m = r.get()) m->removed_.insert(key(object));
}

bool Minimap::hasMarker(const SceneObject& object) const {
    if (removed_.count(key(object))) return false;
    for (const std::string& t : Tags)
        if (object.compareTag(t)) return true;
    return false;
}

Vec2 Minimap::origin() const { return {static_cast<float>(Screen::width()) - Margin - Size, Margin}; }

void Minimap::layout() {
    blips_.clear();
    Scene& scene = Scene::current();
    SceneObject* centre = scene.findWithTag(CentreTag);
    Vec3 c = centre ? centre->transform().position() : transform().position();
    // Heading about world up: the map turns so that the centre object's nose points up.
    float yaw = 0;
    if (centre) {
        Vec3 f = centre->transform().forward();
        // A nose pointing straight up or down has no heading, so yaw stays 0 and +z is up.
        if (std::abs(f.x) + std::abs(f.z) > 1e-5f) yaw = std::atan2(f.x, f.z);
    }
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    const float half = Size * 0.5f;
    const float range = Range > 0 ? Range : 1.0f;
    const Vec2 o = origin();
    for (size_t ti = 0; ti < Tags.size(); ++ti) {
        Color col = ti < TagColors.size() ? TagColors[ti] : Color(1, 1, 1, 1);
        for (SceneObject* obj : scene.findObjectsWithTag(Tags[ti])) {
            if (obj == centre || removed_.count(key(*obj))) continue;
            Vec3 d = obj->transform().position() - c;
            // Into the heading frame: right of the nose is +x, ahead is +y (up on screen).
            float rx = d.x * cs - d.z * sn;
            // With the nose along +x, yaw is 90 degrees, so d = (300, 0, 0) gives rx 0, ry 300:
            // straight up.
            float ry = d.x * sn + d.z * cs;
            Vec2 m(rx / range, ry / range);
            float len = std::sqrt(m.x * m.x + m.y * m.y);
            bool edge = len > 1.0f;
            // At Range 1500 an object 3000 units off has len 2 and is pulled back onto the circle
            // inscribed in the map.
            if (edge) m /= len;
            MinimapBlip b;
            b.object = obj;
            b.screen = {o.x + half + m.x * half, o.y + half - m.y * half};
            b.color = col;
            b.edge = edge;
            blips_.push_back(b);
        }
    }
    // Forget removals of objects that are gone, so the set does not grow for a whole level.
    for (auto it = removed_.begin(); it != removed_.end();) {
        SlotId id{static_cast<uint32_t>(*it & 0xffffffffu), static_cast<uint32_t>(*it >> 32)};
        // erase returns the next element, so the iterator advances only when the entry is kept.
        if (!SlotTable::resolve(id)) it = removed_.erase(it);
        else ++it;
    }
}

void Minimap::onGui() {
    if (GUI::hudHidden()) return;
    layout();
    const MinimapPainter& p = painter();
    // Checked after layout, so blips() is current even with no painter installed.
    if (!p.fill) return;
    const Vec2 o = origin();
    p.fill(o.x, o.y, Size, Size, Background);
    const float half = Size * 0.5f;
    p.fill(o.x + half - BlipSize * 0.5f, o.y + half - BlipSize * 0.5f, BlipSize, BlipSize, CentreColor);
    for (const MinimapBlip& b : blips_) {
        float s = b.edge ? BlipSize * 0.6f : BlipSize;
        p.fill(b.screen.x - s * 0.5f, b.screen.y - s * 0.5f, s, s, b.color);
    }
}

void registerMinimapComponents() {
    ComponentRegistry::add<Minimap>("Minimap")
        .field("Tags", &Minimap::Tags)
        .field("TagColors", &Minimap::TagColors)
        .field("CentreTag", &Minimap::CentreTag)
        .field("Range", &Minimap::Range)
        .field("Size", &Minimap::Size)
        .field("Margin", &Minimap::Margin)
        .field("BlipSize", &Minimap::BlipSize)
        .field("Background", &Minimap::Background)
        .field("CentreColor", &Minimap::CentreColor);
}

}  // namespace kestrel
