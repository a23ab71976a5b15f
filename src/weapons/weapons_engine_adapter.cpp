// The weapons' seam bound to the engine's modules: the player's store, text and
// image widgets, sounds, the immediate-mode GUI, rigid bodies and physics
// queries, cameras, particle systems and lights.
#include "platform/audio/audio.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/gui/gui.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera_seam.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "weapons/weapons_platform.h"

namespace kestrel {

namespace {

// An empty name means no sound was set and gives null silently; a name the assets don't know also
// gives null but logs an error, so a misspelt clip shows up in the log. Callers must test the
// result before playing it.
std::shared_ptr<AudioClip> clipOf(const SoundClip& c) {
    if (c.empty()) return nullptr;
    auto clip = Assets::find<AudioClip>(c.name);
    if (!clip) Log::error("no sound clip named \"" + c.name + "\"");
    return clip;
}

// One white pixel, tinted by the GUI colour, for the minimap's filled rectangles.
const Texture& whitePixel() {
    // Built on the first call rather than at program load, then shared by every later fill.
    static Texture t(1, 1, {255, 255, 255, 255}, false);
    return t;
}

// Components cross this seam as plain Component references, and each method casts back to the
// engine type it needs. A component of another type makes setters do nothing and getters return
// zero, so callers need no type check of their own. The camera calls come from the EngineCameras
// base.
class EnginePlatform final : public EngineCameras<WeaponsPlatform> {
public:
    Component* rigidbody(SceneObject& o) override { return o.getComponent<Rigidbody>(); }
    // Zero for anything but a rigid body, which the launcher's lead calculation then treats as
    // standing still.
    Vec3 velocity(Component& b) override {
        auto* r = detail::componentCast<Rigidbody>(&b);
        return r ? r->velocity() : Vec3(0);
    }
    void setVelocity(Component& b, const Vec3& v) override {
        if (auto* r = detail::componentCast<Rigidbody>(&b)) r->setVelocity(v);
    }
    void addForce(Component& b, const Vec3& f) override {
        if (auto* r = detail::componentCast<Rigidbody>(&b)) r->addForce(f);
    }
    void addTorque(Component& b, const Vec3& t) override {
        if (auto* r = detail::componentCast<Rigidbody>(&b)) r->addTorque(t);
    }
    void addExplosionForce(Component& b, float force, const Vec3& centre, float radius, float upwards) override {
        if (auto* r = detail::componentCast<Rigidbody>(&b)) r->addExplosionForce(force, centre, radius, upwards);
    }
    Component* collider(SceneObject& o) override { return o.getComponent<Collider>(); }
    void ignoreCollision(Component& a, Component& b) override {
        auto* ca = detail::componentCast<Collider>(&a);
        auto* cb = detail::componentCast<Collider>(&b);
        if (ca && cb) physics::ignoreCollision(ca, cb);
    }
    // A miss is an empty optional, not a hit at maximum distance; the launcher's rayAiming relies
    // on that to put its aim point at full range and drop its aim object.
    std::optional<RayHit> raycast(const Vec3& origin, const Vec3& dir, float maxDistance) override {
        RaycastHit h;
        if (!physics::raycast(origin, dir, h, maxDistance)) return std::nullopt;
        return RayHit{h.object, h.collider, h.point, h.distance};
    }
    std::vector<OverlapHit> overlapSphere(const Vec3& centre, float radius) override {
        std::vector<OverlapHit> out;
        // Entries stand for colliders and are not merged by object: if the query returns two
        // colliders of one object, that object is listed twice, and a caller acting once per
        // object must filter.
        for (Collider* c : physics::overlapSphere(centre, radius)) out.push_back({c, &c->object()});
        return out;
    }
    Component* particleSystem(SceneObject& o) override { return o.getComponent<ParticleSystem>(); }
    void playParticles(Component& p) override {
        if (auto* ps = detail::componentCast<ParticleSystem>(&p)) ps->Play();
    }
    void stopParticles(Component& p) override {
        if (auto* ps = detail::componentCast<ParticleSystem>(&p)) ps->Stop();
    }
    void setEmissionRate(Component& p, float rate) override {
        if (auto* ps = detail::componentCast<ParticleSystem>(&p)) ps->rate = rate;
    }
    std::vector<Component*> meshRenderers(SceneObject& o) override {
        // A vector of MeshRenderer pointers does not convert to one of Component pointers, so the
        // elements are copied across one by one.
        std::vector<Component*> out;
        for (MeshRenderer* r : o.getComponentsInChildren<MeshRenderer>()) out.push_back(r);
        return out;
    }
    float meshAlpha(Component& r) override {
        auto* m = detail::componentCast<MeshRenderer>(&r);
        return m ? m->colour.a : 0.0f;
    }
    void setMeshAlpha(Component& r, float a) override {
        // Only alpha changes; the red, green and blue of the mesh's colour stay as they were.
        if (auto* m = detail::componentCast<MeshRenderer>(&r)) m->colour.a = a;
    }
    Component* light(SceneObject& o) override { return o.getComponent<Light>(); }
    float lightIntensity(Component& l) override {
        auto* li = detail::componentCast<Light>(&l);
        return li ? li->intensity : 0.0f;
    }
    void setLightIntensity(Component& l, float v) override {
        if (auto* li = detail::componentCast<Light>(&l)) li->intensity = v;
    }
    void removeMapMarker(SceneObject& o) override { Minimap::RemoveMarker(o); }
    // Looks the asset up directly instead of through clipOf, so asking about an absent sound logs
    // no error.
    bool soundExists(const std::string& name) override { return Assets::find<AudioClip>(name) != nullptr; }
    // An existing source is returned with its settings untouched. Null comes back only when there
    // is none and addIfMissing is false.
    Component* audioSource(SceneObject& o, bool addIfMissing) override {
        if (auto* s = o.getComponent<AudioSource>()) return s;
        if (!addIfMissing) return nullptr;
        auto& s = o.addComponent<AudioSource>();
        // A source added here serves sounds played on request, so it must not start by itself.
        s.playOnAwake = false;
        return &s;
    }
    void playOneShot(Component& source, const SoundClip& clip) override {
        auto* s = detail::componentCast<AudioSource>(&source);
        if (!s) return;
        if (auto c = clipOf(clip)) s->PlayOneShot(c);
    }
    void play(Component& source) override {
        if (auto* s = detail::componentCast<AudioSource>(&source)) s->Play();
    }
    void playAtPoint(const SoundClip& clip, const Vec3& at) override {
        if (auto c = clipOf(clip)) Audio::PlayClipAtPoint(c, at);
    }
    void rumble(float strength, int ms) override { Input::rumble(strength, ms); }

    void setText(SceneObject& o, const std::string& text) override {
        // An object without a Text component is left alone.
        if (auto* t = o.getComponent<Text>()) t->text = text;
    }
    void setFillAmount(SceneObject& o, float v) override {
        if (auto* i = o.getComponent<Image>()) i->fillAmount = v;
    }
    void setImageColor(SceneObject& o, const Color& c) override {
        if (auto* i = o.getComponent<Image>()) i->color = c;
    }

    std::vector<GuiRect> widgetBoxes(const std::string& tag) override {
        std::vector<GuiRect> out;
        for (SceneObject* o : Scene::current().findObjectsWithTag(tag)) {
            auto* rt = o->getComponent<RectTransform>();
            // A hidden widget covers nothing on screen, so its box must not suppress lock frames
            // or the crosshair.
            if (!rt || !o->activeInHierarchy()) continue;
            const UiRect r = rt->screenRect();
            // Widget boxes measure y upwards from the bottom edge, GUI boxes downwards from the
            // top, so the widget's upper edge becomes the GUI y. On a 720-line screen a widget at
            // y 20 with height 100 gives 720 - 120 = 600 and covers 600 to 700.
            out.push_back({r.x, static_cast<float>(Screen::height()) - (r.y + r.height), r.width, r.height});
        }
        return out;
    }
    void drawTexture(const GuiRect& r, const Texture& t) override { GUI::DrawTexture(r, &t); }
    void label(const GuiRect& r, const std::string& text) override { GUI::Label(r, text); }
    void styledLabel(const GuiRect& r, const std::string& text, float fontSize, const Color& color,
                     bool centred) override {
        GuiStyle style;
        style.fontSize = fontSize;
        style.textColor = color;
        // Text longer than the rectangle stays on one line instead of breaking into a second.
        style.wordWrap = false;
        style.alignment = centred ? TextAnchor::MiddleCenter : TextAnchor::UpperLeft;
        GUI::Label(r, text, style);
    }
    void fillRect(const GuiRect& r, const Color& c) override {
        // The GUI colour is shared by all drawing, so it is put back afterwards; otherwise later
        // textures and labels would take on this tint.
        Color old = GUI::color();
        GUI::setColor(c);
        GUI::DrawTexture(r, &whitePixel());
        GUI::setColor(old);
    }

    int getInt(const std::string& key) override { return PrefStore::GetInt(key); }
    void setInt(const std::string& key, int value) override { PrefStore::SetInt(key, value); }
};

}  // namespace

void installWeaponsEngineAdapter() {
    // Static because install is given only its address: the object must outlive every later use
    // through WeaponsPlatform::get(). Calling the function again installs the same object.
    static EnginePlatform platform;
    WeaponsPlatform::install(&platform);
    Minimap::painter().fill = [](float x, float y, float w, float h, const Color& c) {
        // The platform is fetched at each fill rather than captured, so the minimap draws through
        // whichever one is installed at that moment.
        WeaponsPlatform::get().fillRect({x, y, w, h}, c);
    };
}

}  // namespace kestrel
