#include "controls/control_layout.h"

#include "platform/gui/gui.h"

#include "platform/input/input.h"
#include "platform/store/pref_store.h"

#include <fmt/format.h>


namespace kestrel {

std::string controlFlagKey(const ControlInfo& c) { return fmt::format("Customized{}", c.number); }

std::string controlPositionKey(const ControlInfo& c, int axis) {
    static constexpr const char* kAxis[3] = {"X", "Y", "Z"};
    return std::string(c.name) + kAxis[axis];
}

bool controlCustomized(const ControlInfo& c) { return PrefStore::GetString(controlFlagKey(c)) == "true"; }

bool ControlLayoutPart::applyStoredPlace(bool logFlag) {
    ButtonPosition = {0, 0, 0};
    const ControlInfo& c = info();
    std::string flag = PrefStore::GetString(controlFlagKey(c));
    if (flag != "true") return false;
    if (logFlag) Log::info(flag);
    for (int a = 0; a < 3; ++a) ButtonPosition[a] = PrefStore::GetFloat(controlPositionKey(c, a));
    if (SceneObject* o = control.get()) o->transform().setPosition({ButtonPosition[0], ButtonPosition[1], ButtonPosition[2]});
    return true;
}

void ControlDragHandler::start() {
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
    PrefStore::SetString(controlFlagKey(c), "true");
    Vec3 p = o->transform().position();
    ButtonPosition = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) PrefStore::SetFloat(controlPositionKey(c, a), ButtonPosition[a]);
}

void ControlDragHandler::restoreScenePlace() {
    if (!remembered_) return;
    if (SceneObject* o = control.get()) o->transform().setPosition(sceneControlPlace_);
    if (!control || control.get() != &object()) transform().setPosition(sceneHandlerPlace_);
}

void clearControlLayout() {
    for (const ControlInfo& c : kControls) PrefStore::DeleteKey(controlFlagKey(c));
}

void HidesGameGui::onEnable() {
    if (!hiding_) GUI::hideHud();
    hiding_ = true;
}

void HidesGameGui::onDisable() {
    if (hiding_) GUI::showHud();
    hiding_ = false;
}

void ControlLayoutReset::ResetLayout() {
    clearControlLayout();
    for (ControlDragHandler* h : Scene::current().findObjectsOfType<ControlDragHandler>()) h->restoreScenePlace();
    Log::info("Control layout reset");
}

void TouchCounter::start() {
    if (!shown) object().setActive(false);
}

void TouchCounter::update() {
    if (Text* t = TouchCount.get()) t->text = std::to_string(Input::touchCount());
    if (Text* t = TapCount.get()) t->text = std::to_string(tapCount);
    if (Text* t = OnoFF.get()) t->text = std::to_string(OnOffButton);
    if (OnOffButton == 4) {
        OnOffButton = 2;
        tapCount = 0;
        if (SceneObject* b = Button.get()) b->setActive(false);
    }
}

void TouchCounter::lateUpdate() {
    if (Input::touchCount() >= 1 && Input::getTouch(0)->phase == TouchPhase::Ended) {
        ++tapCount;
        startRoutine(fmt::format("resetTaps{}", resets_++), resetTaps());
    }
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

namespace {

template <class Drag, class Drop>
void registerControlPair(const ControlInfo& c) {
    ComponentRegistry::add<Drag>(std::string(c.name) + "_Drag")
        .field(c.name, &ControlLayoutPart::control)
        .op("SetKey", &ControlDragHandler::SetKey);
    ComponentRegistry::add<Drop>(std::string(c.name) + "_Drop")
        .field(c.name, &ControlLayoutPart::control)
        .op("GetKey", &ControlPlacer::GetKey);
}

}  // namespace

void registerControlsComponents() {
    registerControlPair<Fire_Drag, Fire_Drop>(kControls[0]);
    registerControlPair<Zoom_Drag, Zoom_Drop>(kControls[1]);
    registerControlPair<GunChange_Drag, GunChange_Drop>(kControls[2]);
    registerControlPair<GunPickup_Drag, GunPickup_Drop>(kControls[3]);
    registerControlPair<GunDrop_Drag, GunDrop_Drop>(kControls[4]);
    registerControlPair<Jump_Drag, Jump_Drop>(kControls[5]);
    registerControlPair<Movement_Drag, Movement_Drop>(kControls[6]);
    registerControlPair<Reload_Drag, Reload_Drop>(kControls[7]);
    registerControlPair<Run_Drag, Run_Drop>(kControls[8]);
    registerControlPair<Crouch_Drag, Crouch_Drop>(kControls[9]);
    registerControlPair<Gernade_Drag, Gernade_Drop>(kControls[10]);
    ComponentRegistry::add<ControlLayoutReset>("ControlLayoutReset").op("ResetLayout", &ControlLayoutReset::ResetLayout);
    ComponentRegistry::add<HidesGameGui>("HidesGameGui");
    ComponentRegistry::add<TouchCounter>("TouchCounter")
        .field("TouchCount", &TouchCounter::TouchCount)
        .field("Button", &TouchCounter::Button)
        .field("tapCount", &TouchCounter::tapCount)
        .field("TapCount", &TouchCounter::TapCount)
        .field("OnoFF", &TouchCounter::OnoFF);
}

}  // namespace kestrel
