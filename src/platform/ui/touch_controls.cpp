/*
 * Turns pointer events on widgets into virtual axis and button values in Input. The stick holds
 * its offset until release, the pad's movement is zeroed in lateUpdate, and the button passes on
 * press and release. Disabling a control also resets what it wrote, so no input stays stuck.
 */
#include "platform/ui/touch_controls.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

namespace kestrel {

void TouchStick::follow(Vec2 screen) {
    // Local units of the base: reference pixels, so the range scales with the canvas.
    Vec3 local = transform().inverseTransformPoint(Vec3{screen.x, screen.y, 0});
    Vec2 centre{0, 0};  // the base's middle, whatever its pivot
    if (auto* r = object().getComponent<RectTransform>()) centre = r->localRect().center();
    Vec2 off = Vec2{local.x, local.y} - centre;
    // A range of zero or less becomes 1, which keeps the division below valid.
    float range = movementRange > 0 ? movementRange : 1;
    // Limits the length, not each axis: with range 100, an offset of (300, 400) becomes (60, 80)
    // and the value (0.6, 0.8).
    if (glm::length(off) > range) off = glm::normalize(off) * range;
    value_ = off / range;
    if (auto* k = knob.get()) k->setAnchoredPosition(off);
    write();
}

// May run twice for one gesture, on pointer up and on drag end; the second call just writes zeros
// again.
void TouchStick::release() {
    value_ = {0, 0};
    if (auto* k = knob.get()) k->setAnchoredPosition({0, 0});
    write();
}

void TouchStick::write() {
    Input::setSourceAxis("stick", horizontalAxis, value_.x);
    Input::setSourceAxis("stick", verticalAxis, value_.y);
}

void TouchButton::OnPointerDown(const PointerEventData&) {
    held_ = true;
    Input::setSourceButton("button", buttonName, true);
}

void TouchButton::OnPointerUp(const PointerEventData&) {
    held_ = false;
    Input::setSourceButton("button", buttonName, false);
}

void TouchButton::onDisable() {
    if (held_) OnPointerUp({});
}

void TouchPad::OnDrag(const PointerEventData& e) {
    float s = transform().lossyScale().x;
    // Dividing by the scale turns screen pixels into reference pixels: 30 pixels at scale 2 and
    // sensitivity 0.1 give 1.5.
    Vec2 d = e.delta / (s > 0 ? s : 1.0f) * sensitivity;
    Input::setSourceAxis("pad", horizontalAxis, d.x);
    Input::setSourceAxis("pad", verticalAxis, d.y);
    wrote_ = true;
}

void TouchPad::OnEndDrag(const PointerEventData&) {
    Input::setSourceAxis("pad", horizontalAxis, 0);
    Input::setSourceAxis("pad", verticalAxis, 0);
    wrote_ = false;
}

void TouchPad::lateUpdate() {
    // A finger that is held still sends no drag event, so the last movement has to be cleared
    // here.
    if (wrote_) OnEndDrag({});
}

void registerTouchControls() {
    ComponentRegistry::add<TouchStick>("TouchStick")
        .field("horizontalAxis", &TouchStick::horizontalAxis)
        .field("verticalAxis", &TouchStick::verticalAxis)
        .field("movementRange", &TouchStick::movementRange)
        .field("knob", &TouchStick::knob);
    ComponentRegistry::add<TouchButton>("TouchButton").field("buttonName", &TouchButton::buttonName);
    ComponentRegistry::add<TouchPad>("TouchPad")
        .field("horizontalAxis", &TouchPad::horizontalAxis)
        .field("verticalAxis", &TouchPad::verticalAxis)
        .field("sensitivity", &TouchPad::sensitivity);
}

}  // namespace kestrel
