/*
 * Keeps the places a player drags controls to in a key store and puts the controls back there. A
 * drag writes a flag and three coordinates; drag handlers and placers read them back through
 * applyStoredPlace() at start and on each update, so the store is what links the two. A reset
 * deletes just the flags, which leaves the coordinates ignored. Two smaller components hide the
 * HUD behind a panel and count touches.
 */
#include "controls/control_layout.h"

#include "controls/controls_platform.h"

#include <fmt/format.h>


namespace kestrel {

std::string controlFlagKey(const ControlInfo& c) { return fmt::format("Customized{}", c.number); }

// Built from the name while the flag key uses the number: renaming an entry in kControls would
// leave its flag set but its coordinates reading as 0.
std::string controlPositionKey(const ControlInfo& c, int axis) {
    static constexpr const char* kAxis[3] = {"X", "Y", "Z"};
    return std::string(c.name) + kAxis[axis];
}

bool controlCustomized(const ControlInfo& c) { return ControlsPlatform::get().getString(controlFlagKey(c)) == "true"; }

bool ControlLayoutPart::applyStoredPlace(bool logFlag) {
    // Zeroed before the flag is checked, so buttonPosition() drops the old place once a reset has
    // cleared the flag.
    ButtonPosition = {0, 0, 0};
    const ControlInfo& c = info();
    ControlsPlatform& store = ControlsPlatform::get();
    std::string flag = store.getString(controlFlagKey(c));
    if (flag != "true") return false;
    if (logFlag) Log::info(flag);
    for (int a = 0; a < 3; ++a) ButtonPosition[a] = store.getFloat(controlPositionKey(c, a));
    if (SceneObject* o = control.get()) o->transform().setPosition({ButtonPosition[0], ButtonPosition[1], ButtonPosition[2]});
    return true;
}

void ControlDragHandler::start() {
    // Both places must be remembered before SetKey() applies a stored one, or a reset would return
    // to the dragged place.
    if (SceneObject* o = control.get()) sceneControlPlace_ = o->transform().position();
    sceneHandlerPlace_ = transform().position();
    remembered_ = true;
    SetKey();
}

void ControlDragHandler::OnDrag(const PointerEventData& e) {
    transform().setPosition({e.position.x, e.position.y, 0.0f});
    SceneObject* o = control.get();
    if (!o) {
        // Without the control's object there is no place to store; say so once
        // rather than store the flag over a position nobody moved.
        if (!toldMissing_)
            Log::error(fmt::format("{}: {}_Drag has no {} object to place", object().path(), info().name, info().name));
        toldMissing_ = true;
        return;
    }
    const ControlInfo& c = info();
    ControlsPlatform& store = ControlsPlatform::get();
    store.setString(controlFlagKey(c), "true");
    // Read after the handler has moved, so when the control is the handler's own object this is
    // the pointer's position.
    Vec3 p = o->transform().position();
    ButtonPosition = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) store.setFloat(controlPositionKey(c, a), ButtonPosition[a]);
}

void ControlDragHandler::restoreScenePlace() {
    // Before start() has run the remembered places are still zeros, which would send the control
    // to the origin.
    if (!remembered_) return;
    if (SceneObject* o = control.get()) o->transform().setPosition(sceneControlPlace_);
    if (!control || control.get() != &object()) transform().setPosition(sceneHandlerPlace_);
}

void clearControlLayout() {
    for (const ControlInfo& c : kControls) ControlsPlatform::get().deleteKey(controlFlagKey(c));
}

void HidesGameGui::onEnable() {
    // The flag pairs each hide with one show, because the platform's calls nest.
    if (!hiding_) ControlsPlatform::get().hideHud();
    hiding_ = true;
}

void HidesGameGui::onDisable() {
    if (hiding_) ControlsPlatform::get().showHud();
    hiding_ = false;
}

void ControlLayoutReset::ResetLayout() {
    // With the flags left in place, the next update() would move the controls back to their stored
    // places.
    clearControlLayout();
    for (ControlDragHandler* h : Scene::current().findObjectsOfType<ControlDragHandler>()) h->restoreScenePlace();
    Log::info("Control layout reset");
}

void TouchCounter::start() {
    if (!shown) object().setActive(false);
}

void TouchCounter::update() {
    if (Text* t = TouchCount.get()) t->text = std::to_string(ControlsPlatform::get().touchCount());
    if (Text* t = TapCount.get()) t->text = std::to_string(tapCount);
    if (Text* t = OnoFF.get()) t->text = std::to_string(OnOffButton);
    if (OnOffButton == 4) {
        OnOffButton = 2;
        tapCount = 0;
        if (SceneObject* b = Button.get()) b->setActive(false);
    }
}

void TouchCounter::lateUpdate() {
    ControlsPlatform& platform = ControlsPlatform::get();
    if (platform.touchCount() >= 1 && platform.touchEnded(0)) {
        ++tapCount;
        startRoutine(fmt::format("resetTaps{}", resets_++), resetTaps());
    }
    // Touches ending at 0.0 and 0.3 s reach 2 and flash; at 0.0 and 0.6 s the first one's reset at
    // 0.5 s leaves 1.
    if (tapCount == 2 && OnOffButton == 2) {
        OnOffButton = 4;
        tapCount = 0;
        if (SceneObject* b = Button.get()) b->setActive(true);
    }
}

Routine TouchCounter::resetTaps() {
    co_await WaitSeconds{0.5};
    tapCount = 0;
}

}  // namespace kestrel
