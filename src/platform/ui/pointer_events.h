#pragma once
// Pointer events of the retained UI. A component takes part by also deriving from
// one or more of the handler interfaces below; the event system finds handlers on
// the widget under the pointer or on its parents (the nearest one wins), so a
// handler may sit on a panel whose child image is what the finger touched.
#include "platform/core/math.h"

namespace kestrel {

class SceneObject;

struct PointerEventData {
    int pointerId = 0;            // finger id, or 0 for the mouse / a scripted pointer
    Vec2 position{0, 0};          // screen pixels, origin bottom-left, y up
    Vec2 delta{0, 0};             // movement since the last event of this pointer
    Vec2 pressPosition{0, 0};
    SceneObject* pressed = nullptr;   // the object that took the press, if any
    SceneObject* hovered = nullptr;   // the top-most widget under the pointer now
    bool dragging = false;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};
// The drag handler: called once per pointer move while the pointer that pressed
// this object is held and has moved past the drag threshold.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

}  // namespace kestrel
