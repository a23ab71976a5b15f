/*
 * Carries the player's input to the flight model and the weapons in a fixed order each frame: the
 * sensitivity is brought in line with the store, the previous reading steers the jet, the triggers
 * are handled, and only then is a new reading taken into dir. Sensitivity is applied when reading,
 * AccelerationSensitivity when steering. PlayerManager finds its sibling components in awake and
 * uses them in start to hand the cockpit cameras to the view.
 */
#include "flight/player_controller.h"

#include "flight/flight_platform.h"
#include "flight/flight_system.h"
#include "flight/flight_view.h"
#include "flight/indicator.h"

#include <fmt/format.h>

namespace kestrel {

FlightSystem* PlayerController::flightSystem() const { return flight.get(); }

void PlayerController::start() {
    FlightPlatform& fp = FlightPlatform::get();
    if (fp.hasGyroscope()) {
        m_Gyro = true;
        fp.enableGyroscope();
    }
    flight = getComponent<FlightSystem>();
    View = Scene::current().findObjectOfType<FlightView>();
}

void PlayerController::update() {
    FlightPlatform& fp = FlightPlatform::get();
    if (SceneObject* s = myslider.get()) {
        // A store that never saw the slider (a fresh install) starts at its middle, not at
        // its minimum: the key's unset 0.0 would clamp to the weakest steering.
        if (float lo, hi; !fp.hasFloat("slider") && fp.sliderRange(*s, lo, hi)) fp.setFloat("slider", (lo + hi) * 0.5f);
        fp.setSliderValue(*s, fp.getFloat("slider"));
        // A slider already at the stored value reports no change, and its wiring
        // would never bring Sensitivity off 0 (a dead stick after a restart): take
        // the slider's value as the player sees it.
        if (float v; fp.sliderValue(*s, v)) Sensitivity = v;
    } else if (!warnedNoSlider) {
        // Without the slider the stored sensitivity never arrives; steer on with
        // what Sensitivity holds rather than leave the jet without controls.
        Log::error(fmt::format("PlayerController on \"{}\": field myslider has no slider", object().path()));
        warnedNoSlider = true;
    }
    // The slider is handled above this return, so the sensitivity stays current even while the
    // controller is not Active.
    if (!flight || !Active) return;

    mobileScheme();
    Log::debug("Mobile Controller");

    if (fp.gyroSettings() && m_Gyro) {
        Vec3 g = fp.gyroscopeGravity();
        dir.x = g.x * Sensitivity;
        dir.y = g.y * Sensitivity;
    } else {
        dir.x = fp.axis("Mouse X") * Sensitivity;
        // The minus here cancels the -0.7 in mobileScheme. At Sensitivity 1 and
        // AccelerationSensitivity 5, an axis value of 0.5 becomes dir.y = -0.5 and then a pitch
        // input of 1.75, before AxisControl clamps it.
        dir.y = -(fp.axis("Mouse Y") * Sensitivity);
    }
    if (Log::debugOn()) {
        Log::debug("DirX ki value " + floatText(dir.x));
        Log::debug("DirY ki value " + floatText(dir.y));
    }
}

bool PlayerController::invertPitch() { return FlightPlatform::get().getInt(kInvertPitchKey) == 1; }

void PlayerController::setInvertPitch(bool on) {
    Log::info(on ? "Invert pitch on" : "Invert pitch off");
    FlightPlatform::get().setInt(kInvertPitchKey, on ? 1 : 0);
}

// Dereferences flight without a check, so it may run only after update has found it set.
void PlayerController::mobileScheme() {
    FlightPlatform& fp = FlightPlatform::get();
    FlightSystem& f = *flight;
    const float AS = AccelerationSensitivity;
    const float pitch = invertPitch() ? -1.0f : 1.0f;
    // Has to precede AxisControl, whose pitch limit depends on this flag.
    f.SimpleControl = SimpleControl;
    if (Acceleration) {
        Vec3 a = fp.acceleration();
        f.FixedX = false;
        f.FixedY = false;
        f.FixedZ = true;
        // The 0.3 moves the neutral pitch to a.y = -0.3. With AS at 5 and no inversion, a.y = -0.1
        // gives 5 * 0.2 * 0.5 = 0.5.
        f.AxisControl(Vec2(a.x * AS, pitch * AS * (a.y + 0.3f) * 0.5f));
        f.TurnControl(a.x * AS);
    } else {
        f.FixedX = true;
        f.FixedY = false;
        f.FixedZ = true;
        // Limits the length but keeps the direction: (3, 4) becomes (0.6, 0.8), which at AS = 5
        // gives a roll input of 2.1 and a turn of 0.9. Clamping each axis alone would bend
        // diagonal input.
        if (glm::length(dir) > 1.0f) dir = glm::normalize(dir);
        f.AxisControl(Vec2(dir.x * AS * 0.7f, pitch * dir.y * AS * -0.7f));
        f.TurnControl(AS * dir.x * 0.3f);
    }
    triggers();
}

void PlayerController::triggers() {
    FlightPlatform& fp = FlightPlatform::get();
    Component* w = fp.weaponController(flight->object());
    const bool switching = fp.button("SwitchWeapon");
    // True only in the frame the button goes down. The held flags are updated before the return
    // for a missing weapon controller, so a button already held when one appears does not count as
    // a new press.
    const bool switchPressed = switching && !switchHeld;
    switchHeld = switching;
    const bool reloading = fp.button("Reload");
    const bool reloadPressed = reloading && !reloadHeld;
    reloadHeld = reloading;
    if (!w) return;
    if (reloadPressed)
        if (int gun = fp.launcherIndex(*w, false); gun >= 0) fp.reloadWeapon(*w, gun);
    if (SingleFireButton) {
        if (switchPressed) fp.switchWeapon(*w);
        if (fp.button("Fire1")) fp.launchSelectedWeapon(*w);
        // Leaving here keeps "Fire1" from also firing the gun by index below, and leaves "Fire2"
        // without effect in this layout.
        return;
    }
    // Each button fires its own launcher; the rack's lock is kept while the gun fires.
    if (fp.button("Fire1"))
        if (int gun = fp.launcherIndex(*w, false); gun >= 0) fp.launchWeapon(*w, gun);
    if (fp.button("Fire2"))
        if (int rack = fp.launcherIndex(*w, true); rack >= 0) fp.launchWeapon(*w, rack);
}

void PlayerController::ChangeVieew() {
    if (FlightView* v = View.get()) v->SwitchCameras();
}

void PlayerController::AdjustSens(float newSens) {
    Log::info(floatText(newSens));
    Sensitivity = newSens;
    // Without this write, the next update would set the slider back to the old stored value.
    FlightPlatform::get().setFloat("slider", newSens);
}

void PlayerManager::awake() {
    Indicate = getComponent<Indicator>();
    PlayerControl = getComponent<PlayerController>();
}

// Needs Indicator::awake to have filled CockpitCamera first. AddCamera appends without looking for
// duplicates, so a second run would list each cockpit camera twice in the switching order.
void PlayerManager::start() {
    FlightView* view = Scene::current().findObjectOfType<FlightView>();
    Indicator* ind = Indicate.get();
    if (!view || !ind) return;
    for (const Ref<SceneObject>& cam : ind->CockpitCamera)
        if (SceneObject* c = cam.get()) view->AddCamera(c);
}

void registerPlayerComponents() {
    ComponentRegistry::add<PlayerController>("PlayerController")
        .field("Active", &PlayerController::Active)
        .field("SimpleControl", &PlayerController::SimpleControl)
        .field("Acceleration", &PlayerController::Acceleration)
        .field("SingleFireButton", &PlayerController::SingleFireButton)
        .field("AccelerationSensitivity", &PlayerController::AccelerationSensitivity)
        .field("Sensitivity", &PlayerController::Sensitivity)
        .field("myslider", &PlayerController::myslider)
        .field("skin", &PlayerController::skin)
        .field("ShowHowto", &PlayerController::ShowHowto)
        .field("x", &PlayerController::x)
        .field("y", &PlayerController::y)
        .field("width", &PlayerController::width)
        .field("height", &PlayerController::height)
        .op("ChangeVieew", &PlayerController::ChangeVieew)
        .op("AdjustSens", &PlayerController::AdjustSens);
    ComponentRegistry::add<PlayerManager>("PlayerManager")
        .field("PlayerControl", &PlayerManager::PlayerControl)
        .field("Indicate", &PlayerManager::Indicate);
    ComponentRegistry::add<Plane_Player>("Plane_Player");
    ComponentRegistry::add<Sensitivity>("Sensitivity");
}

}  // namespace kestrel
