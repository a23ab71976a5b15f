#pragma once
// Scripted input for headless runs (--input FILE): one event per line,
//   <seconds> <verb> <args...>      # seconds of unscaled time since start
// Verbs: call <Class>.<operation> [arg] | click <object path> | axis <name> <value> [source] |
//        button <name> down|up [source] | key <name> [down|up] | touch <id> <phase> <x> <y> |
//        drag <object path> <x> <y> | accel <x> <y> <z> | gravity <x> <y> <z> |
//        mouse <x> <y> | mousebutton 0|1|2 down|up | quit
// "key <name>" alone is a tap (down for one frame); with down or up the key stays as
// said. An axis or button with a source word writes that input source ("controller")
// instead of the script's own; mouse and mousebutton move and press the mouse (screen
// pixels, origin bottom-left). A recording (--record) is a script of these verbs.
// A word with spaces goes in double quotes ("Canvas/Main Menu/Play"); # starts a
// comment. Times never go back. Parsing is pure; a bad line names its number.
//
// InputScriptPlayer is a Subsystem: at the start of each frame (where input is
// polled) it hands every event that has come due to an InputScriptSink, one
// virtual per verb. SceneScriptSink does call and quit against the running
// engine; the input and UI layers derive from it for the other verbs.

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class ScriptVerb { Call, Click, Axis, Button, Key, Touch, Drag, Accel, Gravity, Mouse, MouseButton, Quit };
enum class ScriptTouchPhase { Began, Moved, Stationary, Ended, Canceled };

const char* scriptVerbName(ScriptVerb v);

// Touch ids a script may use: a few fingers, with room; the input layer numbers them past its own.
constexpr int kMaxScriptTouchId = 9999;

struct ScriptEvent {
    double time = 0;  // unscaled seconds since start
    int line = 0;
    ScriptVerb verb = ScriptVerb::Quit;
    std::string name;     // call: class; click, drag: object path; axis, button, key: its name
    std::string op;       // call: operation
    std::optional<std::string> arg;  // call: the argument as written, converted when called
    bool down = false;    // button, mousebutton; key with a state
    std::optional<bool> keyHeld;  // key: down (true) or up (false); none for a tap
    std::string source;   // axis, button: the input source written, empty for the script's own
    int touchId = 0;      // touch: the finger; mousebutton: the button
    ScriptTouchPhase phase = ScriptTouchPhase::Began;
    Vec3 v{0, 0, 0};      // axis: x; touch, drag, mouse: x, y; accel, gravity: x, y, z
};

// The event as a script line ("<seconds> <verb> <args>", no newline) that parseInputScript
// reads back to the same event; times are written to the microsecond, numbers exactly.
std::string formatScriptEvent(const ScriptEvent& e);
// A word as the parser reads it: quoted (with \" and \\) when it holds a space, quote or #.
std::string scriptWord(std::string_view w);

struct ScriptParseResult {
    std::vector<ScriptEvent> events;
    std::string error;  // "<file>:<line>: <what>", empty when good
    bool ok() const { return error.empty(); }
};

ScriptParseResult parseInputScript(std::string_view text, std::string_view file = "input");
// Reads the file, then parses it; an unreadable file is an error of line 0.
ScriptParseResult loadInputScript(const std::string& path);
// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> readScriptFile(const std::string& path);

// Every verb returns whether it was handled. A sink that failed one says why itself (no
// such button, nothing there takes clicks); the player names the script line, and says
// "not handled in this build" only for a verb the sink has no way to do.
class InputScriptSink {
public:
    virtual ~InputScriptSink() = default;
    virtual bool call(std::string_view className, std::string_view op, const std::optional<std::string>& arg) = 0;
    virtual bool click(std::string_view /*path*/) { return unsupported(); }
    virtual bool axis(std::string_view /*name*/, float /*value*/) { return unsupported(); }
    virtual bool button(std::string_view /*name*/, bool /*down*/) { return unsupported(); }
    virtual bool key(std::string_view /*name*/) { return unsupported(); }
    virtual bool touch(int /*id*/, ScriptTouchPhase /*phase*/, float /*x*/, float /*y*/) { return unsupported(); }
    virtual bool drag(std::string_view /*path*/, float /*x*/, float /*y*/) { return unsupported(); }
    virtual bool accel(const Vec3& /*value*/) { return unsupported(); }
    virtual bool gravity(const Vec3& /*value*/) { return unsupported(); }
    virtual bool keyHeld(std::string_view /*name*/, bool /*down*/) { return unsupported(); }
    virtual bool sourceAxis(std::string_view /*source*/, std::string_view /*name*/, float /*value*/) {
        return unsupported();
    }
    virtual bool sourceButton(std::string_view /*source*/, std::string_view /*name*/, bool /*down*/) {
        return unsupported();
    }
    virtual bool mouse(float /*x*/, float /*y*/) { return unsupported(); }
    virtual bool mouseButton(int /*button*/, bool /*down*/) { return unsupported(); }
    virtual bool quit() = 0;

    // Set by the verbs this sink does not do; the player clears it before each event.
    bool lastWasUnsupported = false;

protected:
    bool unsupported() {
        lastWasUnsupported = true;
        return false;
    }
};

// call: the first live component of that class (or one derived from it) in the
// running scene, in hierarchy order; quit: ends the run after this frame.
class SceneScriptSink : public InputScriptSink {
public:
    bool call(std::string_view className, std::string_view op, const std::optional<std::string>& arg) override;
    bool quit() override;

    // Checks the class, operation and argument of every call against the registry,
    // so a bad line stops the run before it starts. Empty when all are good.
    static std::string check(const std::vector<ScriptEvent>& events, std::string_view file);
    // The argument converted to the operation's kind; nullopt (with `error`) when it does not fit.
    static std::optional<OpArg> convertArg(const OpInfo& op, const std::optional<std::string>& arg,
                                           std::string& error);
};

class InputScriptPlayer : public Subsystem {
public:
    InputScriptPlayer(std::vector<ScriptEvent> events, InputScriptSink& sink)
        : events_(std::move(events)), sink_(sink) {}

    void beginFrame() override;
    // Hands out the events due at `unscaledSeconds`; the frame calls it with Time's clock.
    void deliverDue(double unscaledSeconds);
    size_t remaining() const { return events_.size() - next_; }
    // Told of each event as it is handed out (the recorder writes it down).
    std::function<void(const ScriptEvent&)> onDeliver;

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    InputScriptSink& sink_;
};

}  // namespace kestrel
