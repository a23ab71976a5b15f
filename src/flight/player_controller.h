#pragma once
// The player's hands on the jet.
//
// PlayerController turns stick, gyroscope or accelerometer input into the flight
// model's control values once per frame and holds the triggers: "Fire1" fires the
// gun and "Fire2" the missile rack, each by its own launcher's index. With
// SingleFireButton (a layout with one fire button) "Fire1" fires the selected
// launcher instead and "SwitchWeapon" selects the next; otherwise that button is
// ignored. "Reload" (a key and a controller button, as the on-screen RELOAD) refills
// the gun's clip once per press. The flight model always gets the reading taken
// the frame before (`dir` carries it), so switching the tilt setting shows one
// frame later. A sensitivity from the on-screen slider, kept under the store's
// float "slider", scales the stick and gyroscope; the slider is rewritten from
// the store every frame, its change report (wired to AdjustSens in content)
// stores a clamped value, and Sensitivity follows the slider's value.
// With the store's integer "invertPitch" at 1 (the settings' Invert pitch switch),
// every input path pitches the other way: stick, tilt, keys, mouse and controller.
//
// PlayerManager marks the player's jet and registers its cockpit cameras with
// the scene's FlightView.

#include "platform/core/core.h"

#include <string>

namespace kestrel {

class FlightSystem;
class FlightView;
class Indicator;

class PlayerController : public Component {
public:
    // The store's integer key of the Invert pitch setting: 1 inverts, 0 (or never written) not.
    static constexpr const char* kInvertPitchKey = "invertPitch";
    static bool invertPitch();
    static void setInvertPitch(bool on);

    bool Active = true;
    bool SimpleControl = false;   // levelling aid, copied into the flight model every frame
    bool Acceleration = false;    // steer with the accelerometer
    bool SingleFireButton = false;  // one fire button: "Fire1" fires the selected launcher
    float AccelerationSensitivity = 5;  // gain of every input path
    float Sensitivity = 0;        // the slider's value, set by AdjustSens
    Ref<SceneObject> myslider;    // the on-screen sensitivity slider
    // Designer settings of an old on-screen help box; nothing reads them.
    std::string skin;
    bool ShowHowto = false;
    float x = 0, y = 0, width = 0, height = 0;

    void start() override;
    void update() override;

    void ChangeVieew();
    void AdjustSens(float newSens);

    Vec2 direction() const { return dir; }
    FlightSystem* flightSystem() const;

private:
    void mobileScheme();

    Ref<FlightSystem> flight;
    Ref<FlightView> View;
    Vec2 dir{0, 0};       // last reading, already times Sensitivity
    bool m_Gyro = false;  // the device has a gyroscope
    bool warnedNoSlider = false;
    bool switchHeld = false;  // "SwitchWeapon" was held last frame
    bool reloadHeld = false;  // "Reload" was held last frame
    void triggers();
};

class PlayerManager : public Component {
public:
    Ref<PlayerController> PlayerControl;
    Ref<Indicator> Indicate;

    void awake() override;
    void start() override;
};

// Marker components with no fields and no behaviour.
class Plane_Player : public Component {};
class Sensitivity : public Component {};

void registerPlayerComponents();

}  // namespace kestrel
