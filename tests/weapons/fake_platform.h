/*
 * Lets weapon, counter and coin code run with no physics, sound or render engine behind it. Calls
 * through the installed platform end up as plain fields on the Fake components or as entries in
 * vectors on FakePlatform, which tests read and set directly. Components are handed around as
 * Component references and cast back by as(), so one of another type is ignored by the setters and
 * reads as zero. The recording vectors grow for the platform's whole life unless a test clears
 * them.
 */
#pragma once
// A small stand-in for the engine modules behind WeaponsPlatform: bodies that
// record velocity and forces, sphere colliders for rays and overlaps, sound and
// particle components that record what they were asked, text and image widgets,
// a pinhole camera and a recorded GUI. Installed for the life of the object.

#include "content/registration.h"
#include "economy/economy_platform.h"
#include "economy/wallet.h"
#include "gameplay/gameplay_platform.h"
#include "platform/core/screen.h"
#include "platform/render/texture.h"
#include "support/test_world.h"
#include "weapons/weapons_platform.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::test {

// Recorded forces, torques and blasts stay in call order and are not applied: none of them alters
// velocity, which setVelocity or a test writes.
struct FakeBody : Component {
    struct Blast {
        float force;
        Vec3 centre;
        float radius;
        float upwards;
    };
    Vec3 velocity{0, 0, 0};
    std::vector<Vec3> forces, torques;
    std::vector<Blast> blasts;
};
// A sphere of `radius` around the object's position.
struct FakeCollider : Component {
    float radius = 1;
};
struct FakeSource : Component {
    std::vector<std::string> oneShots;
    int plays = 0;
};
struct FakeParticles : Component {
    bool playing = true;
    float rate = 10;
};
struct FakeMesh : Component {
    float alpha = 1;
};
struct FakeLight : Component {
    float intensity = 1;
};
struct FakeText : Component {
    std::string text;
};
struct FakeImage : Component {
    float fill = 1;
    Color color = Color::white();
};
// Looks along its object's forward axis; the screen is Screen::width() x height().
struct FakeCamera : Component {
    float focal = 500;  // pixels per unit at depth 1
};

// The level counters (gameplay's seam) write their texts on the same fake widgets
// and their keys into the same store as the weapons.
class FakeCounterPlatform : public GameplayPlatform {
public:
    // Keeps a reference, so the store must outlive this object; FakePlatform meets that by owning
    // it as a member and passing itself.
    explicit FakeCounterPlatform(WeaponsPlatform& store) : store_(store) {}
    void setText(SceneObject& o, const std::string& t) override {
        if (auto* f = o.getComponent<FakeText>()) f->text = t;
    }
    int getInt(const std::string& key) override { return store_.getInt(key); }
    void setInt(const std::string& key, int value) override { store_.setInt(key, value); }

private:
    WeaponsPlatform& store_;
};

class FakePlatform : public WeaponsPlatform {
public:
    struct Draw {
        GuiRect rect;
        const Texture* texture = nullptr;
        std::string label;
        float fontSize = 0;  // a styled label's text size; 0 for a plain label
    };
    struct PointSound {
        std::string clip;
        Vec3 at;
    };

    // Registration comes first because it installs the engine adapters; done after the three
    // installs it would replace the fakes.
    FakePlatform() {
        registerAllComponents();
        install(this);
        GameplayPlatform::install(&counters_);
        EconomyPlatform::install(&wallet_);
    }
    // Puts back what registration installed, for the tests after this one in the process.
    ~FakePlatform() override {
        // This body runs before counters_ and wallet_ are destroyed, so the gameplay and economy
        // seams are switched away from those members while they still exist.
        installWeaponsEngineAdapter();
        installGameplayEngineAdapter();
        installEconomyEngineAdapter();
    }

    std::vector<PointSound> pointSounds;
    std::vector<std::pair<float, int>> rumbles;  // strength, ms
    std::vector<std::pair<Component*, Component*>> ignored;
    std::vector<Draw> draws;
    Component* mainCam = nullptr;
    Component* renderingCam = nullptr;
    int rayCasts = 0;

    Component* rigidbody(SceneObject& o) override { return o.getComponent<FakeBody>(); }
    Vec3 velocity(Component& b) override { return as<FakeBody>(b) ? as<FakeBody>(b)->velocity : Vec3(0); }
    void setVelocity(Component& b, const Vec3& v) override {
        if (auto* f = as<FakeBody>(b)) f->velocity = v;
    }
    void addForce(Component& b, const Vec3& v) override {
        if (auto* f = as<FakeBody>(b)) f->forces.push_back(v);
    }
    void addTorque(Component& b, const Vec3& v) override {
        if (auto* f = as<FakeBody>(b)) f->torques.push_back(v);
    }
    void addExplosionForce(Component& b, float force, const Vec3& c, float r, float up) override {
        if (auto* f = as<FakeBody>(b)) f->blasts.push_back({force, c, r, up});
    }
    Component* collider(SceneObject& o) override { return o.getComponent<FakeCollider>(); }
    // Only records the pair: raycast and overlapSphere do not consult it, so an ignored collider
    // still turns up in both.
    void ignoreCollision(Component& a, Component& b) override { ignored.emplace_back(&a, &b); }

    // Returns the nearest sphere the ray enters within maxDistance. The direction must have unit
    // length, as t is used as a distance along it. From the origin along +z, a sphere of radius 1
    // at (0.6, 0, 10) gives t = 10, miss = 0.6 and enter = 10 - 0.8 = 9.2.
    std::optional<RayHit> raycast(const Vec3& o, const Vec3& d, float maxDistance) override {
        ++rayCasts;
        std::optional<RayHit> best;
        for (FakeCollider* c : Scene::current().findObjectsOfType<FakeCollider>()) {
            Vec3 p = c->transform().position();
            float t = math::dot(p - o, d);
            Vec3 closest = o + d * t;
            float miss = math::length(p - closest);
            // Must come before the square root, whose argument would be negative for a ray that
            // passes outside the sphere.
            if (miss > c->radius) continue;
            float enter = t - std::sqrt(c->radius * c->radius - miss * miss);
            // A negative entry means the sphere lies behind the origin or already contains it, so
            // a ray fired from inside a collider does not hit that collider.
            if (enter < 0 || enter > maxDistance) continue;
            if (!best || enter < best->distance) best = RayHit{&c->object(), c, o + d * enter, enter};
        }
        return best;
    }
    // Gives one entry per collider, not per object, so an object with two colliders is listed
    // twice. Each sphere's own radius adds to the reach: at radius 20, a collider of radius 1
    // centred 20.5 away counts, since 20.5 <= 21.
    std::vector<OverlapHit> overlapSphere(const Vec3& centre, float radius) override {
        std::vector<OverlapHit> out;
        for (FakeCollider* c : Scene::current().findObjectsOfType<FakeCollider>())
            if (math::distance(c->transform().position(), centre) <= radius + c->radius)
                out.push_back({c, &c->object()});
        return out;
    }

    Component* audioSource(SceneObject& o, bool add) override {
        if (auto* s = o.getComponent<FakeSource>()) return s;
        return add ? &o.addComponent<FakeSource>() : nullptr;
    }
    void playOneShot(Component& s, const SoundClip& clip) override {
        if (auto* f = as<FakeSource>(s)) f->oneShots.push_back(clip.name);
    }
    void play(Component& s) override {
        if (auto* f = as<FakeSource>(s)) ++f->plays;
    }
    void playAtPoint(const SoundClip& clip, const Vec3& at) override { pointSounds.push_back({clip.name, at}); }
    void rumble(float strength, int ms) override { rumbles.emplace_back(strength, ms); }

    Component* particleSystem(SceneObject& o) override { return o.getComponent<FakeParticles>(); }
    void playParticles(Component& p) override {
        if (auto* f = as<FakeParticles>(p)) f->playing = true;
    }
    void stopParticles(Component& p) override {
        if (auto* f = as<FakeParticles>(p)) f->playing = false;
    }
    void setEmissionRate(Component& p, float r) override {
        if (auto* f = as<FakeParticles>(p)) f->rate = r;
    }

    std::vector<Component*> meshRenderers(SceneObject& o) override {
        std::vector<Component*> out;
        for (FakeMesh* m : o.getComponentsInChildren<FakeMesh>()) out.push_back(m);
        return out;
    }
    float meshAlpha(Component& m) override { return as<FakeMesh>(m) ? as<FakeMesh>(m)->alpha : 0; }
    void setMeshAlpha(Component& m, float a) override {
        if (auto* f = as<FakeMesh>(m)) f->alpha = a;
    }
    Component* light(SceneObject& o) override { return o.getComponent<FakeLight>(); }
    float lightIntensity(Component& l) override { return as<FakeLight>(l) ? as<FakeLight>(l)->intensity : 0; }
    void setLightIntensity(Component& l, float v) override {
        if (auto* f = as<FakeLight>(l)) f->intensity = v;
    }

    void setText(SceneObject& o, const std::string& t) override {
        if (auto* f = o.getComponent<FakeText>()) f->text = t;
    }
    void setFillAmount(SceneObject& o, float v) override {
        if (auto* f = o.getComponent<FakeImage>()) f->fill = v;
    }
    void setImageColor(SceneObject& o, const Color& c) override {
        if (auto* f = o.getComponent<FakeImage>()) f->color = c;
    }

    Component* mainCamera() override { return mainCam; }
    Component* renderingCamera() override { return renderingCam; }
    // Divides the camera-local offset by depth and scales it by focal: at focal 500, a local point
    // (1, 2, 10) lands 50 along x and 100 along y from the screen centre. The z returned is the
    // depth, negative behind the camera, where the x and y offsets also change sign.
    Vec3 worldToScreenPoint(Component& cam, const Vec3& p) override {
        auto* c = as<FakeCamera>(cam);
        if (!c) return {0, 0, 0};
        Vec3 local = cam.transform().inverseTransformPoint(p);
        float z = local.z;
        // Avoids dividing by zero for a point in the camera's own plane; the returned z keeps its
        // true value.
        float zs = std::abs(z) > 1e-6f ? z : 1e-6f;
        return {Screen::width() / 2.0f + local.x / zs * c->focal, Screen::height() / 2.0f + local.y / zs * c->focal, z};
    }

    std::vector<GuiRect> widgetBoxes(const std::string& tag) override {
        auto it = tagged.find(tag);
        return it == tagged.end() ? std::vector<GuiRect>{} : it->second;
    }
    std::map<std::string, std::vector<GuiRect>> tagged;  // widgetBoxes' answer by tag
    // Stores the texture's address, so the texture must still be alive when a test follows the
    // pointer in draws.
    void drawTexture(const GuiRect& r, const Texture& t) override { draws.push_back({r, &t, {}}); }
    void label(const GuiRect& r, const std::string& text) override { draws.push_back({r, nullptr, text}); }
    void styledLabel(const GuiRect& r, const std::string& text, float fontSize, const Color&, bool) override {
        draws.push_back({r, nullptr, text, fontSize});
    }
    void fillRect(const GuiRect& r, const Color& c) override { fills.push_back({r, c}); }
    struct Fill {
        GuiRect rect;
        Color color;
    };
    std::vector<Fill> fills;

    // The label texts drawn since `draws` was last cleared.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // Texture draws leave label empty and are skipped here, as is a label drawn with empty
        // text.
        for (const Draw& d : draws)
            if (!d.label.empty()) out.push_back(d.label);
        return out;
    }

    template <class T>
    static T* as(Component& c) {
        // The pointer form of the cast gives null on a mismatch instead of throwing, which the
        // callers test for.
        return dynamic_cast<T*>(&c);
    }

private:
    FakeCounterPlatform counters_{*this};
    EconomyPlatform wallet_;  // the coins (economy::coins), kept in memory
};

inline std::shared_ptr<Texture> testTexture(int w, int h) {
    return std::make_shared<Texture>(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
}

}  // namespace kestrel::test
