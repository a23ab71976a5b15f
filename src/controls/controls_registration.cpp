/*
 * Registers the control layout's components with ComponentRegistry under string names, along with
 * the fields and operations reachable by name. A template handles each drag and drop pair, taking
 * its names from one kControls row; the reset, the HUD hider and the touch counter follow one by
 * one.
 */
#include "controls/controls_registration.h"

#include "controls/control_layout.h"
#include "controls/controls_platform.h"

#include <string>

namespace kestrel {

namespace {

// Component and field names come from c.name: a row named "Jump" would give "Jump_Drag" and
// "Jump_Drop", each with a field "Jump" bound to the inherited control member.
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
    installControlsEngineAdapter();
    // The index alone ties two types to their row, and the compiler can't check it: reordering
    // kControls without these lines would register types under another control's name.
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
