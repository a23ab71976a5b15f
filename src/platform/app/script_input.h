#pragma once
// The input script's verbs delivered to the input layer and the UI (--input FILE).
#include "platform/app/input_script.h"

namespace kestrel {

// click/drag go to Ui by object path; axis, button, key, touch, accel and gravity
// write Input as the "script" source (an axis or button with a source word, that
// source); mouse and mousebutton move and press Input's mouse; call and quit are the
// scene sink's.
class InputLayerScriptSink : public SceneScriptSink {
public:
    bool click(std::string_view path) override;
    bool axis(std::string_view name, float value) override;
    bool button(std::string_view name, bool down) override;
    bool key(std::string_view name) override;
    bool touch(int id, ScriptTouchPhase phase, float x, float y) override;
    bool drag(std::string_view path, float x, float y) override;
    bool accel(const Vec3& value) override;
    bool gravity(const Vec3& value) override;
    bool keyHeld(std::string_view name, bool down) override;
    bool sourceAxis(std::string_view source, std::string_view name, float value) override;
    bool sourceButton(std::string_view source, std::string_view name, bool down) override;
    bool mouse(float x, float y) override;
    bool mouseButton(int button, bool down) override;
};

}  // namespace kestrel
