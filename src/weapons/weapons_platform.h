#pragma once
// The engine services that weapons, damage and the level counters reach: rigid
// bodies and physics queries, sounds, particle systems, lights, text and image
// widgets, cameras, the immediate-mode GUI and the player's store.
//
// The folder's seam (platform/core/seam.h): tests install a small fake
// (tests/weapons/fake_platform.h); weapons_engine_adapter.cpp binds it to the
// engine and registerWeaponsComponents() installs that. Handles are the engine's own components (a Rigidbody, a collider, an
// AudioSource ...) passed as Component&, so nothing engine-specific leaks into
// the game headers. Every call is safe on a handle of the wrong kind: it does
// nothing and returns the neutral value.

#include "platform/core/core.h"
#include "platform/core/seam.h"
#include "platform/gui/gui.h"  // GuiRect: pixels, origin top-left, y down

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel {

class Texture;

// A sound clip named by content ("gun_shot"); resolved when played, so a clip
// list stays plain data. An empty name is no clip.
struct SoundClip {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const SoundClip&) const = default;
};

template <>
struct FieldCodec<SoundClip> {
    // Accepts a clip name or null; a name the audio module does not know is an error.
    static void read(const Json& j, SoundClip& out, FieldContext& ctx);
    static Json write(const SoundClip& c) { return c.name.empty() ? Json(nullptr) : Json(c.name); }
};

struct RayHit {
    Ref<SceneObject> object;    // the hit collider's object
    Ref<Component> collider;
    Vec3 point{0, 0, 0};
    float distance = 0;
};

struct OverlapHit {
    Ref<Component> collider;
    Ref<SceneObject> object;  // the collider's object
};

class WeaponsPlatform : public Seam<WeaponsPlatform>, public CameraSeam {
public:

    // Rigid bodies and colliders.
    virtual Component* rigidbody(SceneObject&) { return nullptr; }
    virtual Vec3 velocity(Component&) { return {0, 0, 0}; }
    virtual void setVelocity(Component&, const Vec3&) {}
    // The engine's ordinary force mode: applied over the next physics step.
    virtual void addForce(Component&, const Vec3&) {}
    virtual void addTorque(Component&, const Vec3&) {}
    virtual void addExplosionForce(Component&, float /*force*/, const Vec3& /*centre*/, float /*radius*/,
                                   float /*upwards*/) {}
    virtual Component* collider(SceneObject&) { return nullptr; }
    virtual void ignoreCollision(Component&, Component&) {}
    // First collider along the ray (dir is a unit vector) within maxDistance.
    virtual std::optional<RayHit> raycast(const Vec3& /*origin*/, const Vec3& /*dir*/, float /*maxDistance*/) {
        return std::nullopt;
    }
    // Every collider overlapping the sphere, one entry per collider.
    virtual std::vector<OverlapHit> overlapSphere(const Vec3&, float) { return {}; }

    // Sounds.
    virtual bool soundExists(const std::string&) { return true; }
    // The sound source on the object; with addIfMissing one is added and returned.
    virtual Component* audioSource(SceneObject&, bool /*addIfMissing*/) { return nullptr; }
    virtual void playOneShot(Component& /*source*/, const SoundClip&) {}
    // Plays the source's own clip (a target's blast).
    virtual void play(Component& /*source*/) {}
    virtual void playAtPoint(const SoundClip&, const Vec3&) {}
    // Shakes the player's game controllers (those that can): strength 0..1, for `ms`.
    virtual void rumble(float /*strength*/, int /*ms*/) {}

    // Particle systems.
    virtual Component* particleSystem(SceneObject&) { return nullptr; }
    virtual void playParticles(Component&) {}
    virtual void stopParticles(Component&) {}
    virtual void setEmissionRate(Component&, float) {}

    // Mesh renderers on the object and its children (active ones), and their colour's alpha.
    virtual std::vector<Component*> meshRenderers(SceneObject&) { return {}; }
    virtual float meshAlpha(Component&) { return 0; }
    virtual void setMeshAlpha(Component&, float) {}

    // Lights.
    virtual Component* light(SceneObject&) { return nullptr; }
    virtual float lightIntensity(Component&) { return 0; }
    virtual void setLightIntensity(Component&, float) {}

    // Widgets, found on the object given.
    virtual void setText(SceneObject&, const std::string&) {}
    virtual void setFillAmount(SceneObject&, float) {}
    virtual void setImageColor(SceneObject&, const Color&) {}

    // Cameras: mainCamera, renderingCamera, worldToScreenPoint (CameraSeam).

    // Takes the object's marker off the minimap (a downed enemy).
    virtual void removeMapMarker(SceneObject&) {}

    // Immediate-mode GUI, only inside the GUI pass.
    // The on-screen rectangles (GUI pixels, y down) of the shown widgets carrying the tag.
    virtual std::vector<GuiRect> widgetBoxes(const std::string& /*tag*/) { return {}; }
    virtual void drawTexture(const GuiRect&, const Texture&) {}
    virtual void label(const GuiRect&, const std::string&) {}
    virtual void fillRect(const GuiRect&, const Color&) {}
    // A label at a size and colour, left-aligned or centred in the rectangle.
    virtual void styledLabel(const GuiRect& r, const std::string& text, float /*fontSize*/, const Color& /*color*/,
                             bool /*centred*/ = false) {
        label(r, text);
    }

    // The player's store: a key never written reads as 0.
    virtual int getInt(const std::string& key);
    virtual void setInt(const std::string& key, int value);

private:
    std::unordered_map<std::string, int> memoryInts_;
};

// Binds the seam to the engine's modules; registerWeaponsComponents() calls it.
void installWeaponsEngineAdapter();

}  // namespace kestrel
