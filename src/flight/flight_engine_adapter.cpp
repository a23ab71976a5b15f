// The flight components' seam bound to the engine's modules: cameras and
// renderers (render), widgets, sprites and the GUI (ui, gui), the touch-input
// layer and sensors (input), the player's store (store), the weapon controller
// (weapons), the tilt setting (the game flow, through FlightLinks) and rigid-body velocity (physics).
#include "flight/flight_links.h"
#include "flight/flight_platform.h"
#include "platform/core/screen.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera_seam.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/pref_store.h"
#include "platform/ui/sprite.h"
#include "platform/ui/widgets.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <vector>

namespace kestrel {

namespace {

// Implements the seam by looking up engine components on the object handed in and forwarding the
// call. A component leaves here as a plain Component and comes back as a handle that is cast again
// on use, so callers need no concrete types. The only state held here is a stack of GUI matrices.
class EngineFlightPlatform final : public EngineCameras<FlightPlatform> {
public:
    Component* weaponController(SceneObject& o) override { return o.getComponent<WeaponController>(); }
    // A handle of the wrong kind (content can name any component) does nothing.
    int launcherCount(Component& w) override {
        auto* c = detail::componentCast<WeaponController>(&w);
        return c ? static_cast<int>(c->WeaponLists.size()) : 0;
    }
    void launchWeapon(Component& w, int index) override {
        if (auto* c = detail::componentCast<WeaponController>(&w)) c->LaunchWeapon(index);
    }
    void launchSelectedWeapon(Component& w) override {
        if (auto* c = detail::componentCast<WeaponController>(&w)) c->LaunchWeapon();
    }
    // -1 also stands for a handle that is no weapon controller; reloadWeapon rejects it, so the
    // result can be passed on there without a test.
    int launcherIndex(Component& w, bool seeker) override {
        auto* c = detail::componentCast<WeaponController>(&w);
        return c ? c->launcherIndex(seeker) : -1;
    }
    void switchWeapon(Component& w) override {
        if (auto* c = detail::componentCast<WeaponController>(&w)) c->SwitchWeapon();
    }
    void reloadWeapon(Component& w, int index) override {
        auto* c = detail::componentCast<WeaponController>(&w);
        // The range is tested before the cast, since -1 as size_t would become a huge index; the
        // element itself may still be an empty reference.
        if (!c || index < 0 || index >= static_cast<int>(c->WeaponLists.size())) return;
        if (WeaponLauncher* l = c->WeaponLists[static_cast<size_t>(index)].get()) l->Reload();
    }

    Component* camera(SceneObject& o) override { return o.getComponent<Camera>(); }
    Component* audioListener(SceneObject& o) override { return o.getComponent<AudioListener>(); }
    Vec3 worldToViewportPoint(Component& c, const Vec3& p) override {
        auto* cam = detail::componentCast<Camera>(&c);
        return cam ? cam->WorldToViewportPoint(p) : Vec3(0);
    }

    // On false, `out` keeps what the caller put there, so a default set beforehand survives; the
    // slider getters follow the same rule.
    bool velocity(SceneObject& o, Vec3& out) override {
        auto* b = o.getComponent<Rigidbody>();
        if (!b) return false;
        out = b->velocity();
        return true;
    }
    Component* renderer(SceneObject& o) override { return o.getComponent<MeshRenderer>(); }

    float axis(std::string_view name) override { return Input::getAxis(name); }
    bool button(std::string_view name) override { return Input::getButton(name); }
    bool hasGyroscope() override { return Input::gyroAvailable(); }
    void enableGyroscope() override { Input::setGyroEnabled(true); }
    Vec3 gyroscopeGravity() override { return Input::gravity(); }
    Vec3 acceleration() override { return Input::acceleration(); }
    bool switchCameraPressed() override { return Input::getButtonDown("Camera"); }

    // These overrides replace the base class's in-memory maps, so values go to PrefStore while
    // this adapter is installed.
    float getFloat(const std::string& key) override { return PrefStore::GetFloat(key); }
    void setFloat(const std::string& key, float value) override { PrefStore::SetFloat(key, value); }
    bool hasFloat(const std::string& key) override { return PrefStore::HasKey(key); }
    int getInt(const std::string& key) override { return PrefStore::GetInt(key); }
    void setInt(const std::string& key, int value) override { PrefStore::SetInt(key, value); }

    void setSliderValue(SceneObject& o, float v) override {
        if (auto* s = o.getComponent<Slider>()) s->setValue(v);
    }
    bool sliderValue(SceneObject& o, float& out) override {
        auto* s = o.getComponent<Slider>();
        if (!s) return false;
        out = s->value();
        return true;
    }
    bool sliderRange(SceneObject& o, float& lo, float& hi) override {
        auto* s = o.getComponent<Slider>();
        if (!s) return false;
        lo = s->minValue;
        hi = s->maxValue;
        return true;
    }

    bool spriteExists(const std::string& name) override { return Assets::find<Sprite>(name) != nullptr; }
    SceneObject* createImage(SceneObject& canvas, const std::string& name, const Vec3& scale,
                             const SpriteName& sprite) override {
        // Tested before anything is created, so a refusal leaves no stray object in the scene.
        if (!canvas.getComponentInParent<Canvas>()) return nullptr;
        SceneObject& o = Scene::current().createObject(name, &canvas);
        auto& rt = o.addComponent<RectTransform>();
        o.transform().setLocalScale(scale);
        auto& img = o.addComponent<Image>();
        img.raycastTarget = false;  // an icon never takes the player's touch
        // Comes last because setSprite writes the size of the RectTransform added above.
        setSprite(img, rt, sprite);
        return &o;
    }
    void setImageSprite(SceneObject& o, const SpriteName& sprite) override {
        auto* img = o.getComponent<Image>();
        auto* rt = o.getComponent<RectTransform>();
        if (img && rt) setSprite(*img, *rt, sprite);
    }
    void placeWidget(SceneObject& o, const Vec2& p, float degrees) override {
        // A widget's transform position is its place on screen in pixels.
        o.transform().setPosition({p.x, p.y, 0});
        o.transform().setEulerAngles({0, 0, degrees});
    }

    bool widgetBox(SceneObject& o, GuiRect& out) override {
        auto* rt = o.getComponent<RectTransform>();
        if (!rt || !o.activeInHierarchy()) return false;
        const UiRect r = rt->screenRect();
        // screenRect() counts y up from the bottom edge while the GUI counts down from the top, so
        // the box's top edge is what gets flipped: y 100 and height 50 on a 720 px screen give 720
        // - 150 = 570.
        out = {r.x, static_cast<float>(Screen::height()) - (r.y + r.height), r.width, r.height};
        return true;
    }

    void guiColor(const Color& c) override { GUI::setColor(c); }
    void drawTexture(const GuiRect& r, const Texture& t) override { GUI::DrawTexture(r, &t); }
    void drawTextureWithTexCoords(const GuiRect& r, const Texture& t, const GuiRect& uv) override {
        GUI::DrawTextureWithTexCoords(r, &t, uv);
    }
    void labelUpperLeft(const GuiRect& r, const std::string& text) override {
        GuiStyle style = GUI::labelStyle();
        style.alignment = TextAnchor::UpperLeft;
        style.fontSize = hudLabelPixels();
        style.wordWrap = false;
        GUI::Label(r, text, style);
    }
    // Saves the GUI's current matrix; a rotateAroundPivot made after it is undone by the matching
    // pop. Each push needs its own pop, as nothing else empties the stack.
    void pushMatrix() override { matrices_.push_back(GUI::matrix()); }
    void popMatrix() override {
        // A pop without a push leaves the current matrix as it is; back() on an empty vector would
        // be undefined.
        if (matrices_.empty()) return;
        GUI::setMatrix(matrices_.back());
        matrices_.pop_back();
    }
    void rotateAroundPivot(float degrees, const Vec2& pivot) override { GUI::RotateAroundPivot(degrees, pivot); }

    // The link is tested first because calling an empty std::function throws. It is read on every
    // call, so one filled in after installation still counts.
    bool gyroSettings() override { return FlightLinks::tiltSteering ? FlightLinks::tiltSteering() : true; }

private:
    // An empty name and an unknown one both end as no sprite. A 64 x 32 sprite sets sizeDelta to
    // 64 x 32, while clearing the sprite keeps the last size.
    void setSprite(Image& img, RectTransform& rt, const SpriteName& name) {
        auto s = name.empty() ? nullptr : Assets::find<Sprite>(name.name);
        // Showing the same sprite again stops here, so a size set elsewhere in the meantime is
        // kept.
        if (img.sprite == s) return;
        img.sprite = s;
        if (s) rt.setSizeDelta({s->rect().width, s->rect().height});
    }

    std::vector<glm::mat3> matrices_;
};

}  // namespace

void installFlightEngineAdapter() {
    // Built on the first call and kept until the program ends, so the installed pointer stays
    // valid; later calls install this same object again.
    static EngineFlightPlatform platform;
    FlightPlatform::install(&platform);
}

}  // namespace kestrel
