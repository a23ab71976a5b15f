#pragma once
// The on-screen controls of the touch-input layer, drawn as UI widgets (put them
// on an object with a RectTransform and an Image). They write the virtual axes and
// buttons of Input under the source "stick" / "button", so the player's control
// reads "Mouse X" and "Fire1" the same whichever device moved them.
#include "platform/core/component.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/widgets.h"

#include <string>

namespace kestrel {

// A thumb stick: the knob follows the finger within `movementRange` reference
// pixels of the base's centre; the axes read the offset / range (each -1..1) and
// go back to 0 when the finger lifts.
class TouchStick : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float movementRange = 100;
    Ref<RectTransform> knob;

    Vec2 value() const { return value_; }

    void OnPointerDown(const PointerEventData& e) override { follow(e.position); }
    void OnDrag(const PointerEventData& e) override { follow(e.position); }
    void OnPointerUp(const PointerEventData&) override { release(); }
    void OnEndDrag(const PointerEventData&) override { release(); }
    void onDisable() override { release(); }

private:
    void follow(Vec2 screen);
    void release();
    void write();
    Vec2 value_{0, 0};
};

// A hold button for a virtual button ("Fire1" by default): held from the press
// until the finger lifts, wherever it moved.
class TouchButton : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    std::string buttonName = "Fire1";

    bool held() const { return held_; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void onDisable() override;

private:
    bool held_ = false;
};

// A swipe area: while a finger drags over it, the axes read the movement of this
// frame in reference pixels times `sensitivity` (the main menu's turntable).
class TouchPad : public Component, public DragHandler, public EndDragHandler {
public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float sensitivity = 0.1f;

    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData&) override;
    void lateUpdate() override;  // the swipe of a frame counts for that frame only
    void onDisable() override { OnEndDrag({}); }

private:
    bool wrote_ = false;
};

// Called by registerUiComponents().
void registerTouchControls();

}  // namespace kestrel
