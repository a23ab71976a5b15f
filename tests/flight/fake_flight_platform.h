/*
 * Lets flight code run without a real camera, weapon, input device or GUI. Questions are answered
 * from members and fake components that a test fills in beforehand, and commands are recorded for
 * it to read afterwards. Lookups by object return null or false when the fake component is absent,
 * and the component found is handed back in later calls. GUI draws are stored with the colour,
 * rotation and pivot in force at that moment, so the order of GUI calls matters. The installed
 * platform is shared by the process, so only one instance should live at a time.
 */
#pragma once
// A small stand-in for the engine modules behind FlightPlatform: a pinhole
// camera, listener, renderer, body, weapon controller, slider and image
// components that record what they were asked, scripted input, a store in
// memory and a recorded GUI. Installed for the life of the object.

#include "content/registration.h"
#include "flight/flight_platform.h"
#include "platform/core/screen.h"
#include "platform/render/texture.h"
#include "support/test_world.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrel::flighttest {

using test::TestWorld;

// Looks along its object's forward axis; the screen is Screen::width() x height().
struct FakeCamera : Component {
    float focal = 500;  // pixels per unit at depth 1
};
struct FakeListener : Component {};
struct FakeRenderer : Component {};
struct FakeBody : Component {
    Vec3 velocity{0, 0, 0};
};
struct FakeWeapon : Component {
    int launchers = 2;
    std::vector<int> launches;  // index of each fire request; -1 for the selected launcher
    int switches = 0;           // SwitchWeapon calls
    std::vector<int> reloads;   // index of each reload
};
// Clamps into [minValue, maxValue] and reports a change to `AdjustSens` on `target`.
struct FakeSlider : Component {
    float minValue = 0.5f, maxValue = 3.0f, value = 1.0f;
    Ref<Component> target;
    // Counts real changes only; setting the value it already has, after clamping, adds nothing.
    int reports = 0;
};
struct FakeImage : Component {
    SpriteName sprite;
    Vec2 point{0, 0};
    float degrees = 0;
};

class FakeFlightPlatform : public FlightPlatform {
public:
    struct Draw {
        GuiRect rect;
        // Borrowed, not owned: the texture is only compared by address, so the test has to keep it
        // alive while it looks at the draws.
        const Texture* texture = nullptr;
        bool withTexCoords = false;
        GuiRect uv;
        Color color;
        float rotation = 0;  // sum of the pivot rotations in force, degrees
        Vec2 pivot{0, 0};    // the last pivot
    };
    struct Label {
        GuiRect rect;
        std::string text;
        Color color;
    };

    // Registers the components first: the first registration binds the engine
    // adapter, which must not replace this fake.
    FakeFlightPlatform() {
        registerAllComponents();
        FlightPlatform::install(this);
    }
    // Puts back what registration installed, for the tests after this one in the process.
    ~FakeFlightPlatform() override { installFlightEngineAdapter(); }

    // Null when the object has no FakeWeapon. The casts in the weapon calls below are unchecked,
    // so they must be given the component that came from here.
    Component* weaponController(SceneObject& o) override { return o.getComponent<FakeWeapon>(); }
    int launcherCount(Component& w) override { return static_cast<FakeWeapon&>(w).launchers; }
    void launchWeapon(Component& w, int index) override { static_cast<FakeWeapon&>(w).launches.push_back(index); }
    void launchSelectedWeapon(Component& w) override { static_cast<FakeWeapon&>(w).launches.push_back(-1); }
    // The gun is launcher 0, the rack launcher 1 (when there are two).
    int launcherIndex(Component& w, bool seeker) override {
        const int n = static_cast<FakeWeapon&>(w).launchers;
        // With one launcher the gun is 0 and the rack -1; with none both are -1, which stands for
        // no such launcher.
        return seeker ? (n >= 2 ? 1 : -1) : (n >= 1 ? 0 : -1);
    }
    void switchWeapon(Component& w) override { ++static_cast<FakeWeapon&>(w).switches; }
    void reloadWeapon(Component& w, int index) override { static_cast<FakeWeapon&>(w).reloads.push_back(index); }

    Component* camera(SceneObject& o) override { return o.getComponent<FakeCamera>(); }
    Component* audioListener(SceneObject& o) override { return o.getComponent<FakeListener>(); }
    // An enabled camera tagged MainCamera wins wherever it comes in the list; failing that the
    // first enabled one is used, and null is returned when none is enabled.
    Component* mainCamera() override {
        Component* first = nullptr;
        for (FakeCamera* c : Scene::current().findObjectsOfType<FakeCamera>()) {
            if (!c->enabled()) continue;
            if (c->object().compareTag("MainCamera")) return c;
            if (!first) first = c;
        }
        return first;
    }
    Component* renderingCamera() override { return rendering.get(); }
    Vec3 worldToScreenPoint(Component& cam, const Vec3& p) override {
        const auto& c = static_cast<FakeCamera&>(cam);
        // In camera space z is the depth. With a focal of 500, a point 2 right, 1 up and 10 ahead
        // lands 100 pixels right of the screen's middle and 50 above it. A point behind keeps its
        // negative depth and comes out mirrored, so callers have to look at z.
        Vec3 v = cam.transform().inverseTransformPoint(p);
        float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
        // Level with the camera there is no depth to divide by, so the middle of the screen is
        // returned with depth 0.
        if (v.z == 0) return {sw / 2, sh / 2, 0};
        return {sw / 2 + c.focal * v.x / v.z, sh / 2 + c.focal * v.y / v.z, v.z};
    }
    Vec3 worldToViewportPoint(Component& cam, const Vec3& p) override {
        Vec3 s = worldToScreenPoint(cam, p);
        // Only x and y are scaled, so the middle of the screen becomes 0.5, 0.5 while z stays the
        // depth in world units.
        return {s.x / static_cast<float>(Screen::width()), s.y / static_cast<float>(Screen::height()), s.z};
    }

    // When there is no body, `out` is left as the caller had it, so the return value has to be
    // checked first.
    bool velocity(SceneObject& o, Vec3& out) override {
        auto* b = o.getComponent<FakeBody>();
        if (!b) return false;
        out = b->velocity;
        return true;
    }
    Component* renderer(SceneObject& o) override { return o.getComponent<FakeRenderer>(); }

    float axis(std::string_view name) override {
        auto it = axes.find(std::string(name));
        return it == axes.end() ? 0.0f : it->second;
    }
    bool button(std::string_view name) override { return buttons.count(std::string(name)) > 0; }
    bool hasGyroscope() override { return gyroscope; }
    void enableGyroscope() override { gyroscopeEnabled = true; }
    Vec3 gyroscopeGravity() override { return gravity; }
    Vec3 acceleration() override { return accel; }
    // Reading clears the flag, so one press set by a test is reported once and not on each later
    // frame.
    bool switchCameraPressed() override { return std::exchange(switchPressed, false); }

    void setSliderValue(SceneObject& o, float v) override {
        auto* s = o.getComponent<FakeSlider>();
        if (!s) return;
        // With the default range, 5 becomes 3: the value goes from 1 to 3 and one report is made.
        // Setting 5 again clamps to the same 3 and returns early.
        float c = std::fmin(std::fmax(v, s->minValue), s->maxValue);
        if (c == s->value) return;
        // Stored before the target is called, so an operation that reads the slider back sees the
        // new value.
        s->value = c;
        ++s->reports;
        if (Component* t = s->target.get()) callOperation(*t, "AdjustSens", c);
    }

    bool sliderValue(SceneObject& o, float& out) override {
        auto* s = o.getComponent<FakeSlider>();
        if (!s) return false;
        out = s->value;
        return true;
    }
    bool sliderRange(SceneObject& o, float& lo, float& hi) override {
        auto* s = o.getComponent<FakeSlider>();
        if (!s) return false;
        lo = s->minValue;
        hi = s->maxValue;
        return true;
    }

    // Any name but "missing" counts as present, which gives tests one name for the case of an
    // absent sprite.
    bool spriteExists(const std::string& n) override { return n != "missing"; }
    SceneObject* createImage(SceneObject& canvas, const std::string& name, const Vec3& scale,
                             const SpriteName& sprite) override {
        SceneObject& o = Scene::current().createObject(name, &canvas);
        o.transform().setLocalScale(scale);
        o.addComponent<FakeImage>().sprite = sprite;
        return &o;
    }
    void setImageSprite(SceneObject& o, const SpriteName& s) override {
        if (auto* i = o.getComponent<FakeImage>()) i->sprite = s;
    }
    void placeWidget(SceneObject& o, const Vec2& p, float degrees) override {
        if (auto* i = o.getComponent<FakeImage>()) {
            i->point = p;
            i->degrees = degrees;
        }
    }

    void guiColor(const Color& c) override { color = c; }
    void drawTexture(const GuiRect& r, const Texture& t) override {
        // No texture coordinates are given here, so `uv` stays at its default and the flag tells
        // such a draw apart from one that passes them.
        draws.push_back({r, &t, false, {}, color, rotation(), pivot});
    }
    void drawTextureWithTexCoords(const GuiRect& r, const Texture& t, const GuiRect& uv) override {
        draws.push_back({r, &t, true, uv, color, rotation(), pivot});
    }
    void labelUpperLeft(const GuiRect& r, const std::string& text) override { labels.push_back({r, text, color}); }
    bool widgetBox(SceneObject& o, GuiRect& out) override {
        auto it = widgetBoxes.find(&o);
        // A hidden widget reports no box even when the test has listed one for it.
        if (it == widgetBoxes.end() || !o.activeInHierarchy()) return false;
        out = it->second;
        return true;
    }
    // Saves the whole list of rotations. After a push, rotations of 30 and 15 add up to 45, and
    // the pop brings back the list from before them. The pivot is not saved, so it stays the last
    // one set.
    void pushMatrix() override { saved.push_back(rotations); }
    void popMatrix() override {
        // A pop without a push is ignored, because back() on an empty vector is undefined.
        if (saved.empty()) return;
        rotations = saved.back();
        saved.pop_back();
    }
    void rotateAroundPivot(float degrees, const Vec2& p) override {
        rotations.push_back(degrees);
        pivot = p;
    }
    bool gyroSettings() override { return gyro; }

    float rotation() const {
        float r = 0;
        for (float d : rotations) r += d;
        return r;
    }
    // Matches by address, not by content, and keeps the order of drawing.
    std::vector<Draw> drawsOf(const Texture* t) const {
        std::vector<Draw> out;
        for (const Draw& d : draws)
            if (d.texture == t) out.push_back(d);
        return out;
    }
    // Drops the records and the rotation state between frames; colour, pivot and widget boxes stay
    // as they were.
    void clearGui() {
        draws.clear();
        labels.clear();
        rotations.clear();
        saved.clear();
    }

    std::map<std::string, float> axes;
    std::set<std::string> buttons;
    bool gyroscope = false, gyroscopeEnabled = false, gyro = true, switchPressed = false;
    Vec3 gravity{0, 0, 0}, accel{0, 0, 0};
    Ref<Component> rendering;
    Color color;
    std::vector<float> rotations;
    std::vector<std::vector<float>> saved;
    Vec2 pivot{0, 0};
    std::vector<Draw> draws;
    std::vector<Label> labels;
    std::map<const SceneObject*, GuiRect> widgetBoxes;  // GUI pixels, y down
};

// A plain picture of the given size for the GUI tests.
inline std::shared_ptr<Texture> makeTexture(int w, int h) {
    // Four bytes per pixel, so a 2 x 2 picture takes 16 bytes, all set to 255.
    return std::make_shared<Texture>(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
}

}  // namespace kestrel::flighttest
