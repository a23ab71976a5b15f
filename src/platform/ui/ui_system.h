#pragma once
// The retained UI's part of the frame: layout, pointer events and drawing.
//
// Pointer events go to the top-most widget under the pointer: canvases by
// sortingOrder, and within a canvas the widget drawn last (hierarchy order). Only
// active, enabled Graphics with raycastTarget are hit. Handlers are looked up from
// the hit widget towards the root; every enabled component of the handler's
// object that implements the interface gets the event.
#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <string_view>
#include <vector>

namespace kestrel {

class SceneObject;
class Graphic;
struct UiRect;

class Ui {
public:
    // Lays out every root canvas of the current scene.
    static void layoutAll();
    // layoutAll, unless this frame has been laid out already. A frame nobody sees
    // is laid out only when something asks where its widgets are: a pointer event,
    // a hit test, scripted input, a widget's screen rectangle. A headless run with
    // no pointer then skips the layout, the HUD's being most of it.
    static void ensureLaidOut();
    // Draws every canvas into the background draw list (inside an ImGui frame).
    static void drawAll();
    // Graphics in drawing order (the last is on top), active canvases only.
    static std::vector<Graphic*> graphicsInDrawOrder();
    // The top-most widget under a screen point (pixels, origin bottom-left), or null.
    static SceneObject* raycast(Vec2 p);
    // Where the controls are: the screen rectangle (pixels, origin bottom-left) of every
    // shown widget that takes the pointer for a handler (a button, a slider, a stick), not
    // of the panels that only stop it.
    static std::vector<UiRect> controlRects();

    // A pointer from any source: the mouse, a finger, a script.
    static void pointerDown(int pointerId, Vec2 p);
    static void pointerMove(int pointerId, Vec2 p);
    static void pointerUp(int pointerId, Vec2 p);
    // True while the pointer's press began on a widget.
    static bool pointerCapturedByUi(int pointerId);
    static void releaseAllPointers();

    // Scripted input by object path: press and release on the object itself
    // (whatever lies on top of it). False, with a logged error, when there is no
    // such active object or nothing on it takes clicks.
    static bool click(std::string_view objectPath);
    // Presses the object at its centre, drags to (x, y) and releases there.
    static bool drag(std::string_view objectPath, float x, float y);

    // Pixels the pointer must move before a drag begins.
    static inline float dragThreshold = 5.0f;
};

class UiSystem : public Subsystem {
public:
    UiSystem();
    ~UiSystem() override;
    // Routes the touches of Input (the mouse counts as touch 0) to the widgets.
    void beginFrame() override;
    void render() override;
    void sceneUnloading() override { Ui::releaseAllPointers(); }
};

}  // namespace kestrel
