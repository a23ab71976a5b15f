#pragma once
// The engine services the flight components reach: weapon controllers,
// cameras and their projection, rigid-body velocity, renderers, input and the
// touch-input layer, the player's store, the sensitivity slider, image widgets,
// the immediate-mode GUI and the game manager's tilt setting.
//
// The folder's seam (platform/core/seam.h): tests install a small fake
// (tests/flight/fake_flight_platform.h); flight_engine_adapter.cpp binds it to
// the engine and registerFlightComponents() installs that. Handles are the engine's own components
// (a Camera, a WeaponController ...) passed as Component&, so no module's
// header leaks into the flight headers. Every call is safe on an object that
// lacks the component: it does nothing and returns the neutral value.

#include "platform/core/core.h"
#include "platform/core/seam.h"
#include "platform/gui/gui.h"  // GuiRect: pixels, origin top-left, y down

#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrel {

class Texture;

// A sprite of the UI named by content ("arrow_offscreen"); resolved when shown,
// so a sprite field stays plain data. An empty name is no sprite.
struct SpriteName {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const SpriteName&) const = default;
};

template <>
struct FieldCodec<SpriteName> {
    // Accepts a sprite name or null; a name the UI does not know is an error.
    static void read(const Json& j, SpriteName& out, FieldContext& ctx);
    static Json write(const SpriteName& s) { return s.name.empty() ? Json(nullptr) : Json(s.name); }
};

class FlightPlatform : public Seam<FlightPlatform>, public CameraSeam {
public:

    // Weapons: the aircraft's weapon controller and its launchers.
    virtual Component* weaponController(SceneObject&) { return nullptr; }
    virtual int launcherCount(Component& /*weaponController*/) { return 0; }
    // One fire request on launcher `index`; the launcher keeps its own cadence.
    virtual void launchWeapon(Component& /*weaponController*/, int /*index*/) {}
    // One fire request on the controller's selected launcher.
    virtual void launchSelectedWeapon(Component& /*weaponController*/) {}
    // The first launcher that seeks (the missile rack) or does not (the gun); -1: none.
    virtual int launcherIndex(Component& /*weaponController*/, bool /*seeker*/) { return -1; }
    // Selects the next launcher.
    virtual void switchWeapon(Component& /*weaponController*/) {}
    // Refills launcher `index`'s clip from its reserve (the RELOAD button's operation).
    virtual void reloadWeapon(Component& /*weaponController*/, int /*index*/) {}

    // Cameras (and mainCamera, renderingCamera, worldToScreenPoint: CameraSeam).
    // Enabling one is the core's Component::setEnabled.
    virtual Component* camera(SceneObject&) { return nullptr; }
    virtual Component* audioListener(SceneObject&) { return nullptr; }
    // x, y in [0, 1] across the screen; z the depth, as worldToScreenPoint's.
    virtual Vec3 worldToViewportPoint(Component& /*camera*/, const Vec3&) { return {0, 0, 0}; }

    // Bodies and renderers.
    virtual bool velocity(SceneObject&, Vec3& /*out*/) { return false; }
    virtual Component* renderer(SceneObject&) { return nullptr; }

    // Input: the touch-input layer's virtual axes and buttons, the sensors.
    virtual float axis(std::string_view /*name*/) { return 0; }
    virtual bool button(std::string_view /*name*/) { return false; }
    virtual bool hasGyroscope() { return false; }
    virtual void enableGyroscope() {}
    virtual Vec3 gyroscopeGravity() { return {0, 0, 0}; }  // device axes, units of g
    virtual Vec3 acceleration() { return {0, 0, 0}; }      // device axes, units of g
    // The desktop's camera key (C) went down this frame.
    virtual bool switchCameraPressed() { return false; }

    // The player's store: a key never written reads as 0.0.
    virtual float getFloat(const std::string& key);
    virtual void setFloat(const std::string& key, float value);
    // The key was ever written (a key never written reads as 0.0 all the same).
    virtual bool hasFloat(const std::string& key);
    // An integer key of the player's store; a key never written reads as 0.
    virtual int getInt(const std::string& key);
    virtual void setInt(const std::string& key, int value);

    // Sets the slider on the object the way a player would: clamped into its
    // range, and reported to its value-changed wiring when the value changes.
    virtual void setSliderValue(SceneObject&, float) {}
    // The slider's value; false when the object has no slider.
    virtual bool sliderValue(SceneObject&, float& /*out*/) { return false; }
    // The slider's range; false when the object has no slider.
    virtual bool sliderRange(SceneObject&, float& /*min*/, float& /*max*/) { return false; }

    // Image widgets. A new image object under `canvas` (null when it is no canvas).
    virtual bool spriteExists(const std::string&) { return true; }
    virtual SceneObject* createImage(SceneObject& /*canvas*/, const std::string& /*name*/, const Vec3& /*localScale*/,
                                     const SpriteName&) {
        return nullptr;
    }
    virtual void setImageSprite(SceneObject&, const SpriteName&) {}
    // Places a widget's centre at a screen point (pixels, origin bottom-left),
    // turned by `degrees` about the view axis.
    virtual void placeWidget(SceneObject&, const Vec2& /*screenPoint*/, float /*degrees*/) {}
    // The on-screen rectangle of an active widget (GUI pixels: origin top-left, y down).
    virtual bool widgetBox(SceneObject&, GuiRect& /*out*/) { return false; }

    // Immediate-mode GUI, only inside the GUI pass.
    virtual void guiColor(const Color&) {}
    virtual void drawTexture(const GuiRect&, const Texture&) {}
    // `uv` in texture units: (x, y, width, height); widths above 1 repeat the picture.
    virtual void drawTextureWithTexCoords(const GuiRect&, const Texture&, const GuiRect& /*uv*/) {}
    // A text label of hudLabelPixels() on one line, from the rectangle's upper left.
    virtual void labelUpperLeft(const GuiRect&, const std::string&) {}
    virtual void pushMatrix() {}
    virtual void popMatrix() {}
    // Turns what is drawn next by `degrees` (clockwise on screen) about `pivot`.
    virtual void rotateAroundPivot(float /*degrees*/, const Vec2& /*pivot*/) {}

    // The tilt-steering setting (FlightLinks::tiltSteering): steer by the gyroscope when the device has one.
    virtual bool gyroSettings() { return true; }

private:
    std::unordered_map<std::string, float> memoryFloats_;
    std::unordered_map<std::string, int> memoryInts_;
};

// Binds the seam to the engine's modules; registerFlightComponents() calls it.
void installFlightEngineAdapter();

// The size of the flight's text labels (distances beside markers and edge arrows, the
// speed, the radar's range): 18 px on the 720-px reference screen, grown with the
// screen's height as the canvases are, so they stay readable on a 1080-px phone.
float hudLabelPixels();

}  // namespace kestrel
