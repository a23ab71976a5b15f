/*
 * Passes script events on to Input and Ui, one call for each event. Clicks, drags and keys return
 * what the layer below answers, so a script can learn that one was not taken; the other methods
 * have no answer to pass on and return true.
 */
#include "platform/app/script_input.h"

#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace kestrel {

bool InputLayerScriptSink::click(std::string_view path) { return Ui::click(path); }
bool InputLayerScriptSink::axis(std::string_view name, float value) {
    Input::setAxis(name, value);
    return true;
}
bool InputLayerScriptSink::button(std::string_view name, bool down) {
    Input::setButton(name, down);
    return true;
}
bool InputLayerScriptSink::key(std::string_view name) { return Input::tapKey(name); }
bool InputLayerScriptSink::touch(int id, ScriptTouchPhase phase, float x, float y) {
    // Script fingers keep clear of the mouse's touch 0.
    int finger = id + 100;
    // Began, Moved and Ended must carry the same id to act on one finger: script id 2 is finger
    // 102 throughout. Stationary changes nothing, so no call is made.
    switch (phase) {
    case ScriptTouchPhase::Began: Input::touchDown(finger, {x, y}); break;
    case ScriptTouchPhase::Moved: Input::touchMove(finger, {x, y}); break;
    case ScriptTouchPhase::Stationary: break;
    // A cancelled touch is lifted like an ended one, so the finger does not stay down.
    case ScriptTouchPhase::Ended:
    case ScriptTouchPhase::Canceled: Input::touchUp(finger, {x, y}); break;
    }
    return true;
}
bool InputLayerScriptSink::drag(std::string_view path, float x, float y) { return Ui::drag(path, x, y); }
bool InputLayerScriptSink::accel(const Vec3& value) {
    Input::setAcceleration(value);
    return true;
}
bool InputLayerScriptSink::gravity(const Vec3& value) {
    Input::setGravity(value);
    return true;
}
bool InputLayerScriptSink::keyHeld(std::string_view name, bool down) {
    // Unlike key(), which taps in one call, this needs a later event with down false to let the
    // key go.
    return down ? Input::pressKey(name) : Input::releaseKey(name);
}
bool InputLayerScriptSink::sourceAxis(std::string_view source, std::string_view name, float value) {
    Input::setSourceAxis(source, name, value);
    return true;
}
bool InputLayerScriptSink::sourceButton(std::string_view source, std::string_view name, bool down) {
    Input::setSourceButton(source, name, down);
    return true;
}
bool InputLayerScriptSink::mouse(float x, float y) {
    Input::setMousePosition({x, y});
    return true;
}
bool InputLayerScriptSink::mouseButton(int button, bool down) {
    Input::setMouseButton(button, down);
    return true;
}

}  // namespace kestrel
