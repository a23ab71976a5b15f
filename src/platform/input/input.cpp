/*
 * Gathers keyboard, mouse, touch, controller, sensor and scripted input into one process-wide
 * state and answers queries about it. Device events enter through handleEvent() and mostly go on
 * to the same setters a script can call; key and mouse changes then feed named axes and buttons,
 * where each source keeps its own share. Press and release flags hold the epoch they were set in:
 * beginFrame() clears those of ended epochs and endFrame() moves the epoch on. InputSystem opens
 * the sensors, polls SDL after Input::beginFrame() and closes the devices at the end. The state
 * has no lock, so calls belong on one thread.
 */
#include "platform/input/input.h"

#include "platform/core/log.h"
#include "platform/core/screen.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace kestrel {

namespace {

constexpr int kKeys = static_cast<int>(KeyCode::Count);

// keyName() indexes this by key value and parseKeyCode() turns an index back into a key, so the
// names must stand in KeyCode's order. A key added to the enum without a name here would leave a
// null pointer at the end.
const char* const kKeyNames[kKeys] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7",
    "Alpha8", "Alpha9", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7",
    "Keypad8", "Keypad9", "Space", "Return", "Escape", "Backspace", "Tab", "LeftArrow", "RightArrow", "UpArrow",
    "DownArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

using Sources = std::map<std::string, float, std::less<>>;
using ButtonSources = std::map<std::string, bool, std::less<>>;

// Everything that reset() puts back to its initial value. A member that has to survive a reset
// must be saved and restored there.
struct State {
    // Frame stamps: the epoch a flag was set in, 0 when clear. The epoch moves on at
    // the end of each frame; the next frame's start clears only flags of ended
    // epochs, so what is written between two frames belongs to the second.
    uint64_t epoch = 1;
    std::array<bool, kKeys> held{};
    // Kept apart from `held` because a key can go down and up within one frame: both stamps are
    // then set while `held` is already false.
    std::array<uint64_t, kKeys> down{}, up{};
    Vec2 mouse{0, 0};
    // Index 0 is the left button, 1 the right and 2 the middle one.
    std::array<bool, 3> mouseHeld{};
    std::array<uint64_t, 3> mouseDown{}, mouseUp{};
    bool mouseOnUi = false;  // the current press began on a widget
    bool pointerBlocked = false;  // a full-screen overlay takes the pointer
    Vec2 mouseDelta{0, 0};
    uint64_t mouseDeltaAt = 0;

    // Id 0 is the touch the mouse makes while a button is held; fingers are numbered from 1. An
    // ended touch stays in the list until the frame it ended in is over.
    std::vector<Touch> touches;
    std::vector<PointerEvent> pointerEvents;
    std::vector<PointerEvent> uiQueue;  // not yet routed to the widgets
    std::unordered_map<int64_t, int> fingerIds;  // SDL finger -> our small id
    int nextFinger = 1;

    // Name to source to value. With a share per source, a stick returning to centre does not wipe
    // out a key that is still held.
    std::map<std::string, Sources, std::less<>> axes;
    std::map<std::string, ButtonSources, std::less<>> buttons;
    std::map<std::string, uint64_t, std::less<>> buttonDown, buttonUp;

    bool accelScripted = false, gravityScripted = false;
    Vec3 accelScript{0, 0, -1}, gravityScript{0, 0, -1};
    Vec3 accelDevice{0, 0, -1}, gravityDevice{0, 0, -1};
    bool hasAccel = false, hasGyro = false, gyroEnabled = false;

    std::vector<KeyCode> tapped;  // released at the end of the frame
    Input::Recorder recorder;
    bool inSdlEvent = false;  // what changes now is a device's doing: recorded
    bool ignoreDevices = false;
    std::function<bool(Vec2)> uiHit;
    // Open SDL handles, owned here and closed by InputSystem's destructor or, for a controller,
    // when it is unplugged.
    std::vector<SDL_Sensor*> sensors;
    std::vector<SDL_GameController*> controllers;
};

State& st() {
    static State s;
    return s;
}

// Infinity and NaN are written as 0, so a recorded line holds a plain number.
std::string num(float f) {
    // fmt's shortest form (std::to_chars for floats is missing from some standard libraries).
    return std::isfinite(f) ? fmt::format("{}", f) : "0";
}

// A word of a script line: quoted when it holds a space ("Mouse X").
std::string word(std::string_view w) {
    if (w.find(' ') == std::string_view::npos) return std::string(w);
    std::string out;
    out.reserve(w.size() + 2);
    out += '"';
    out += w;
    out += '"';
    return out;
}

// Writes only while a device event is being applied. The setters are shared with scripts, and a
// scripted call must not end up in the recording.
void record(const std::string& line) {
    State& s = st();
    if (s.inSdlEvent && s.recorder) s.recorder(line);
}

bool anyHeld(const ButtonSources& s) {
    for (auto& [k, v] : s)
        if (v) return true;
    return false;
}

// Matches by prefix, so it covers both "controller" and "controller-trigger". Keyboard and mouse
// shares are left out because their key and mouse lines are recorded already and produce the same
// shares again.
bool isDeviceSource(std::string_view source) { return source.rfind("controller", 0) == 0; }

// The down and up stamps follow the button as a whole, not one source. If Space holds Fire1 and
// the pad's button joins in, there is no second down, and the up comes when the last of them lets
// go.
void setButtonSource(std::string_view source, std::string_view name, bool held) {
    if (isDeviceSource(source)) record(fmt::format("button {} {} {}", word(name), held ? "down" : "up", source));
    auto& srcs = st().buttons[std::string(name)];
    bool was = anyHeld(srcs);
    srcs[std::string(source)] = held;
    bool now = anyHeld(srcs);
    if (!was && now) st().buttonDown[std::string(name)] = st().epoch;
    if (was && !now) st().buttonUp[std::string(name)] = st().epoch;
}

void setAxisSource(std::string_view source, std::string_view name, float v) {
    if (isDeviceSource(source)) record(fmt::format("axis {} {} {}", word(name), num(v), source));
    st().axes[std::string(name)][std::string(source)] = v;
}

// The offsets need letters, digits, keypad 1 to 9 and F1 to F12 to be consecutive in KeyCode as
// well. SDL places keypad 0 after 9, hence its own case. An unmapped key becomes None, which
// pressKey() and releaseKey() ignore.
KeyCode fromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

struct Binding {
    const char* action;
    KeyCode defaultKey;
    KeyCode alternate;  // fixed second key, None for none
    int defaultPad;     // SDL_GameControllerButton, -1 for the steering
};
// The order matters: keyboardToVirtual() reads rows 0 to 3 as up, down, left and right and treats
// rows from 4 on as buttons. A new action belongs at the end, and one with a pad button also in
// the release list for an unplugged controller.
constexpr Binding kBindings[] = {
    {"Up", KeyCode::UpArrow, KeyCode::W, -1},
    {"Down", KeyCode::DownArrow, KeyCode::S, -1},
    {"Left", KeyCode::LeftArrow, KeyCode::A, -1},
    {"Right", KeyCode::RightArrow, KeyCode::D, -1},
    {"Fire1", KeyCode::Space, KeyCode::None, SDL_CONTROLLER_BUTTON_A},
    {"Fire2", KeyCode::LeftControl, KeyCode::X, SDL_CONTROLLER_BUTTON_B},
    {"SwitchWeapon", KeyCode::Q, KeyCode::None, SDL_CONTROLLER_BUTTON_X},
    {"Camera", KeyCode::C, KeyCode::None, SDL_CONTROLLER_BUTTON_Y},
    {"Cancel", KeyCode::Escape, KeyCode::None, SDL_CONTROLLER_BUTTON_START},
    {"Reload", KeyCode::R, KeyCode::None, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
};
constexpr int kBindingCount = static_cast<int>(std::size(kBindings));

// The bindings in force. They live outside State, so Input::reset() does not undo the player's
// choices.
struct Bound {
    std::array<KeyCode, kBindingCount> keys;
    std::array<int, kBindingCount> pads;
    // The last pad button pressed, or -1; it waits until takePadButtonPress() fetches it.
    int padPressed = -1;
    Bound() { reset(); }
    void reset() {
        for (int i = 0; i < kBindingCount; ++i) {
            keys[i] = kBindings[i].defaultKey;
            pads[i] = kBindings[i].defaultPad;
        }
    }
};

Bound& bound() {
    static Bound b;
    return b;
}

int bindingIndex(std::string_view action) {
    for (int i = 0; i < kBindingCount; ++i)
        if (action == kBindings[i].action) return i;
    return -1;
}

// The keyboard's share of the virtual axes and buttons, from the keys held now and the bindings.
void keyboardToVirtual() {
    auto& h = st().held;
    const Bound& b = bound();
    // An alternate key gives way once it is some action's main key, so one key does not do two
    // things. With Camera bound to W, W no longer steers up.
    auto boundElsewhere = [&](KeyCode k) {
        return std::find(b.keys.begin(), b.keys.end(), k) != b.keys.end();
    };
    auto on = [&](int i) {
        const KeyCode alt = kBindings[i].alternate;
        return h[static_cast<int>(b.keys[i])] ||
               (alt != KeyCode::None && !boundElsewhere(alt) && h[static_cast<int>(alt)]);
    };
    // Opposite keys cancel: Right alone gives 1 - 0 = 1, Right and Left together 0.
    float x = float(on(3)) - float(on(2));
    float y = float(on(0)) - float(on(1));
    for (const char* n : {"Mouse X", "Horizontal"}) setAxisSource("keyboard", n, x);
    for (const char* n : {"Mouse Y", "Vertical"}) setAxisSource("keyboard", n, y);
    for (int i = 4; i < kBindingCount; ++i) setButtonSource("keyboard", kBindings[i].action, on(i));
}

// The mouse's share of the virtual controls. It must run after any change to the buttons or the
// movement, or the axes keep an old value. The middle button neither fires nor steers, and a press
// that began on a widget does neither until it ends.
void mouseToVirtual() {
    State& s = st();
    setButtonSource("mouse", "Fire1", s.mouseHeld[0] && !s.mouseOnUi && !s.pointerBlocked);
    setButtonSource("mouse", "Fire2", s.mouseHeld[1] && !s.mouseOnUi && !s.pointerBlocked);
    bool steering = (s.mouseHeld[0] || s.mouseHeld[1]) && !s.mouseOnUi && !s.pointerBlocked;
    // The movement in pixels times the sensitivity, not limited to -1..1. Without a steering
    // button the share is written as 0, which stops the turn at once.
    setAxisSource("mouse", "Mouse X", steering ? s.mouseDelta.x * Input::mouseSensitivity : 0.0f);
    setAxisSource("mouse", "Mouse Y", steering ? s.mouseDelta.y * Input::mouseSensitivity : 0.0f);
}

void pushPointer(PointerEvent e) {
    State& s = st();
    s.pointerEvents.push_back(e);
    // With no UI system draining it, keep only the recent past.
    if (s.pointerBlocked) return;
    // Drops a block rather than one event at a time, so the costly shift at the front is rare: at
    // 1024 the oldest 256 go, and 769 are left after the push.
    if (s.uiQueue.size() >= 1024) s.uiQueue.erase(s.uiQueue.begin(), s.uiQueue.begin() + 256);
    s.uiQueue.push_back(e);
}

Touch* findTouch(int id) {
    for (auto& t : st().touches)
        if (t.fingerId == id) return &t;
    return nullptr;
}

// Window points to pixels, origin bottom-left.
Vec2 windowToScreen(float x, float y) {
    // With a scale of 2 and a screen 600 pixels high, window y = 100 is 200 pixels from the top
    // and becomes 600 - 200 = 400.
    float s = Screen::dpiScale();
    return {x * s, float(Screen::height()) - y * s};
}

void applyEvent(const SDL_Event& e);

// Entry point for device events. The flag is up just for the duration of applyEvent(), which is
// how record() tells a device's change from a script's.
void apply(const SDL_Event& e) {
    State& s = st();
    if (s.ignoreDevices) return;
    s.inSdlEvent = true;
    applyEvent(e);
    s.inSdlEvent = false;
}

void applyEvent(const SDL_Event& e) {
    State& s = st();
    switch (e.type) {
    case SDL_KEYDOWN:
        // Auto-repeat would not set a new down flag, but it would record the press again and
        // again.
        if (!e.key.repeat) Input::pressKey(fromSdl(e.key.keysym.sym));
        break;
    case SDL_KEYUP: Input::releaseKey(fromSdl(e.key.keysym.sym)); break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as finger events
        Input::setMousePosition(windowToScreen(float(e.motion.x), float(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // The position comes first, because the press asks the UI hit test about the current mouse
        // position and starts its touch there.
        Input::setMousePosition(windowToScreen(float(e.button.x), float(e.button.y)));
        // SDL numbers the middle button before the right one, so the numbers are mapped one by
        // one; extra buttons give -1 and are ignored.
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b >= 0) Input::setMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives fingers as fractions of the window from the top-left; this turns them into
        // pixels from the bottom-left.
        Vec2 p{e.tfinger.x * Screen::width(), (1.0f - e.tfinger.y) * Screen::height()};
        int64_t key = static_cast<int64_t>(e.tfinger.fingerId);
        auto it = s.fingerIds.find(key);
        // touchDown(), touchMove() and touchUp() record nothing themselves, so finger events write
        // their own lines. Recorded ids are 1000 higher than live ones: finger 1 is written as
        // 1001.
        auto recordFinger = [&p](int id, const char* phase) {
            record(fmt::format("touch {} {} {} {}", id + 1000, phase, num(p.x), num(p.y)));
        };
        if (e.type == SDL_FINGERDOWN) {
            int id = s.nextFinger++;
            s.fingerIds[key] = id;
            recordFinger(id, "began");
            Input::touchDown(id, p);
        } else if (it != s.fingerIds.end()) {
            // A finger with no known id, for example one that was down when reset() emptied the
            // map, does not get here: its moves and its lift are dropped.
            if (e.type == SDL_FINGERMOTION) {
                recordFinger(it->second, "moved");
                Input::touchMove(it->second, p);
            } else {
                recordFinger(it->second, "ended");
                Input::touchUp(it->second, p);
                // Erased last, since the calls above still read the id through the iterator.
                s.fingerIds.erase(it);
            }
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            s.controllers.push_back(c);
            Log::info(fmt::format("game controller connected: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
        }
        break;
    // On removal `which` is the instance id, while on arrival it is a device index, so the handle
    // is found by comparing instance ids.
    case SDL_CONTROLLERDEVICEREMOVED:
        for (auto it2 = s.controllers.begin(); it2 != s.controllers.end(); ++it2)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it2)) == e.cdevice.which) {
                Log::info(fmt::format("game controller disconnected: {}",
                                      SDL_GameControllerName(*it2) ? SDL_GameControllerName(*it2) : "?"));
                SDL_GameControllerClose(*it2);
                s.controllers.erase(it2);
                // An unplugged pad sends no more events, so what it held has to be let go here,
                // for its buttons and its triggers alike.
                for (const char* n : {"Mouse X", "Mouse Y", "Horizontal", "Vertical"}) setAxisSource("controller", n, 0);
                for (const char* n : {"Fire1", "Fire2", "SwitchWeapon", "Camera", "Cancel", "Reload"}) {
                    setButtonSource("controller", n, false);
                    setButtonSource("controller-trigger", n, false);
                }
                // The erase has invalidated the iterator, so the loop must not go on.
                break;
            }
        break;
    case SDL_CONTROLLERAXISMOTION: {
        float v = e.caxis.value / 32767.0f;
        if (std::fabs(v) < 0.2f) v = 0;  // dead zone: worn sticks rest off centre
        // The lowest raw value, -32768, divides to slightly below -1.
        v = math::clamp(v, -1, 1);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            setAxisSource("controller", "Mouse X", v);
            setAxisSource("controller", "Horizontal", v);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            // SDL counts a stick pushed down as positive; the sign is turned so that up is +1, as
            // with the keys.
            setAxisSource("controller", "Mouse Y", -v);
            setAxisSource("controller", "Vertical", -v);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            // Triggers have a source of their own. Letting go of the trigger then does not release
            // Fire1 while the pad button bound to it is still held.
            setButtonSource("controller-trigger", "Fire1", v > 0.5f);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
            setButtonSource("controller-trigger", "Fire2", v > 0.5f);
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        bool held = e.type == SDL_CONTROLLERBUTTONDOWN;
        // Remembered for buttons bound to no action too, so a new binding can be made from them.
        if (held) bound().padPressed = e.cbutton.button;
        for (int i = 0; i < kBindingCount; ++i)
            if (bound().pads[i] == e.cbutton.button) setButtonSource("controller", kBindings[i].action, held);
        break;
    }
    case SDL_SENSORUPDATE: {
        SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which);
        if (sensor && SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL) {
            // SDL reports the push that holds the device up (m/s^2); phones report
            // the pull of gravity in g.
            Vec3 a{-e.sensor.data[0], -e.sensor.data[1], -e.sensor.data[2]};
            // In units of g: a device lying face up reads about +9.8 on z from SDL and ends up
            // near -1 here, like the initial value.
            s.accelDevice = a / SDL_STANDARD_GRAVITY;
            // Low-pass with a ~0.1 s time constant at sensor rate gives gravity.
            s.gravityDevice = math::normalize(s.gravityDevice * 0.9f + s.accelDevice * 0.1f);
            record(fmt::format("accel {} {} {}", num(s.accelDevice.x), num(s.accelDevice.y), num(s.accelDevice.z)));
            // Without a gyroscope gravity() does not return the device's value, so there is
            // nothing to record.
            if (s.hasGyro)
                record(fmt::format("gravity {} {} {}", num(s.gravityDevice.x), num(s.gravityDevice.y),
                                   num(s.gravityDevice.z)));
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released while away would otherwise stay held.
            for (int k = 0; k < kKeys; ++k)
                if (s.held[k]) Input::releaseKey(static_cast<KeyCode>(k));
            // Released through the same setter as a real release, so the up flags are set, Fire1
            // and Fire2 let go and the mouse's touch ends.
            for (int b = 0; b < 3; ++b)
                if (s.mouseHeld[b]) Input::setMouseButton(b, false);
        }
        break;
    default: break;
    }
}

}  // namespace

const char* keyName(KeyCode k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < kKeys ? kKeyNames[i] : "None";
}

// Case does not matter. A single digit means the key in the top row, so "5" is looked up as
// "alpha5". `out` is left alone when the name is unknown.
bool parseKeyCode(std::string_view name, KeyCode& out) {
    auto lower = [](std::string_view v) {
        std::string r(v);
        for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return r;
    };
    std::string n = lower(name);
    if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) n = "alpha" + n;
    // Compared with the lowered name, so entries here must be in lower case.
    static const std::pair<const char*, KeyCode> aliases[] = {
        {"escape", KeyCode::Escape}, {"esc", KeyCode::Escape}, {"enter", KeyCode::Return},
        {"left", KeyCode::LeftArrow}, {"right", KeyCode::RightArrow}, {"up", KeyCode::UpArrow},
        {"down", KeyCode::DownArrow}};
    for (auto& [a, k] : aliases)
        if (n == a) {
            out = k;
            return true;
        }
    // Starts at 1 so that "None" does not count as a key name.
    for (int i = 1; i < kKeys; ++i)
        if (lower(kKeyNames[i]) == n) {
            out = static_cast<KeyCode>(i);
            return true;
        }
    return false;
}

void FieldCodec<KeyCode>::read(const Json& j, KeyCode& out, FieldContext&) {
    if (j.is_string()) {
        if (!parseKeyCode(j.get<std::string>(), out)) throw FieldError("unknown key \"" + j.get<std::string>() + "\"");
        return;
    }
    if (j.is_number_integer()) {
        auto v = j.get<long long>();
        // Unlike the name, the number 0 is accepted and gives None.
        if (v < 0 || v >= kKeys) throw FieldError("key code " + std::to_string(v) + " is out of range");
        out = static_cast<KeyCode>(v);
        return;
    }
    throw FieldError("expected a key name, found " + jsonTypeName(j));
}

// A blocking overlay hides keys from the three queries, but the state behind them goes on being
// updated. A key still held when the overlay goes is reported as held again.
bool Input::getKey(KeyCode k) { return !st().pointerBlocked && st().held[static_cast<int>(k)]; }
bool Input::getKeyDown(KeyCode k) { return !st().pointerBlocked && st().down[static_cast<int>(k)] != 0; }
bool Input::getKeyUp(KeyCode k) { return !st().pointerBlocked && st().up[static_cast<int>(k)] != 0; }

void Input::pressKey(KeyCode k) {
    int i = static_cast<int>(k);
    if (k == KeyCode::None || i >= kKeys) return;
    record(fmt::format("key {} down", keyName(k)));
    // Pressing a key that is already held is not a new press, so the stamp is set on the change
    // alone.
    if (!st().held[i]) st().down[i] = st().epoch;
    st().held[i] = true;
    keyboardToVirtual();
}

void Input::releaseKey(KeyCode k) {
    int i = static_cast<int>(k);
    if (k == KeyCode::None || i >= kKeys) return;
    record(fmt::format("key {} up", keyName(k)));
    // Releasing a key that was not held sets no up flag. After a press and release in one frame
    // getKeyDown() and getKeyUp() are both true and getKey() is false.
    if (st().held[i]) st().up[i] = st().epoch;
    st().held[i] = false;
    keyboardToVirtual();
}

bool Input::pressKey(std::string_view name) {
    KeyCode k;
    if (!parseKeyCode(name, k)) {
        Log::error(fmt::format("input: unknown key \"{}\"", name));
        return false;
    }
    pressKey(k);
    return true;
}

bool Input::releaseKey(std::string_view name) {
    KeyCode k;
    if (!parseKeyCode(name, k)) {
        Log::error(fmt::format("input: unknown key \"{}\"", name));
        return false;
    }
    releaseKey(k);
    return true;
}

// The key stays held for the rest of this frame and endFrame() lets it go, so getKey() sees it now
// and getKeyUp() reports it in the next frame.
bool Input::tapKey(std::string_view name) {
    KeyCode k;
    if (!parseKeyCode(name, k)) {
        Log::error(fmt::format("input: unknown key \"{}\"", name));
        return false;
    }
    pressKey(k);
    st().tapped.push_back(k);
    return true;
}

Vec2 Input::mousePosition() { return st().mouse; }
// The mouse button queries do not look at pointerBlocked; the block works on the virtual buttons
// and axes.
bool Input::getMouseButton(int b) { return b >= 0 && b < 3 && st().mouseHeld[b]; }
bool Input::getMouseButtonDown(int b) { return b >= 0 && b < 3 && st().mouseDown[b] != 0; }
bool Input::getMouseButtonUp(int b) { return b >= 0 && b < 3 && st().mouseUp[b] != 0; }

void Input::setMousePosition(Vec2 p) {
    State& s = st();
    record(fmt::format("mouse {} {}", num(p.x), num(p.y)));
    // Movement left from an ended epoch is dropped before adding, because a move can arrive
    // between endFrame() and beginFrame(). Moves within one epoch add up: 3 and then 4 pixels give
    // 7.
    if (s.mouseDeltaAt < s.epoch) s.mouseDelta = {0, 0};
    s.mouseDeltaAt = s.epoch;
    s.mouseDelta += p - s.mouse;
    s.mouse = p;
    if (s.mouseHeld[0] || s.mouseHeld[1] || s.mouseHeld[2]) touchMove(0, p);
    mouseToVirtual();
}

// Moves the position without a delta, a touch or a record, so the jump does not steer; the next
// move is measured from here.
void Input::warpMousePosition(Vec2 p) { st().mouse = p; }

void Input::setMouseButton(int b, bool held) {
    State& s = st();
    if (b < 0 || b >= 3 || s.mouseHeld[b] == held) return;
    record(fmt::format("mousebutton {} {}", b, held ? "down" : "up"));
    bool anyBefore = s.mouseHeld[0] || s.mouseHeld[1] || s.mouseHeld[2];
    s.mouseHeld[b] = held;
    (held ? s.mouseDown : s.mouseUp)[b] = s.epoch;
    bool anyAfter = s.mouseHeld[0] || s.mouseHeld[1] || s.mouseHeld[2];
    // The touch lasts from the first button down to the last one up. Pressing the right button
    // while the left is held starts no second touch.
    if (!anyBefore && anyAfter) {
        s.mouseDelta = {0, 0};  // movement before the press does not steer
        // Asked once per press and kept until the last button is up, so dragging off a widget does
        // not begin to fire or steer.
        s.mouseOnUi = s.uiHit && s.uiHit(s.mouse);
        touchDown(0, s.mouse);
    } else if (anyBefore && !anyAfter) {
        touchUp(0, s.mouse);
    }
    mouseToVirtual();
    if (!anyAfter) s.mouseOnUi = false;
}

const std::vector<Touch>& Input::touches() { return st().touches; }

const Touch* Input::getTouch(int i) {
    auto& t = st().touches;
    return i >= 0 && i < static_cast<int>(t.size()) ? &t[i] : nullptr;
}

void Input::touchDown(int id, Vec2 p) {
    State& s = st();
    if (Touch* t = findTouch(id)) {  // a second down without an up: end the first
        touchUp(id, t->position);
    }
    // A finger carries the mouse position along. For id 0 the caller has set it already.
    if (id != 0) s.mouse = p;
    s.touches.push_back({id, p, {0, 0}, TouchPhase::Began, s.epoch});
    pushPointer({PointerEvent::Down, id, p, s.epoch});
}

void Input::touchMove(int id, Vec2 p) {
    Touch* t = findTouch(id);
    if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return;
    // On the first change in a new epoch the delta starts from zero; later moves in that epoch add
    // to it.
    bool fresh = t->stamp < st().epoch;  // first change in this frame
    if (fresh) t->deltaPosition = {0, 0};
    if (id != 0) st().mouse = p;
    t->deltaPosition += p - t->position;
    t->position = p;
    // A touch that begins and moves within one frame keeps the phase Began, or code looking for
    // new touches would miss it.
    if (fresh || t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    t->stamp = st().epoch;
    pushPointer({PointerEvent::Move, id, p, st().epoch});
}

void Input::touchUp(int id, Vec2 p) {
    // Ending a touch twice, or one that is not there, does nothing.
    Touch* t = findTouch(id);
    if (!t || t->phase == TouchPhase::Ended) return;
    if (t->stamp < st().epoch) t->deltaPosition = {0, 0};
    if (id != 0) st().mouse = p;
    t->deltaPosition += p - t->position;
    t->position = p;
    t->phase = TouchPhase::Ended;
    t->stamp = st().epoch;
    pushPointer({PointerEvent::Up, id, p, st().epoch});
}

const std::vector<PointerEvent>& Input::pointerEvents() { return st().pointerEvents; }

std::vector<PointerEvent> Input::takeUiPointerEvents() {
    std::vector<PointerEvent> out;
    // The swap empties the queue, so events are handed out once; pointerEvents() is a separate
    // list and keeps them.
    out.swap(st().uiQueue);
    if (st().pointerBlocked) out.clear();  // queued before the overlay came up
    return out;
}

void Input::setPointerBlocked(bool blocked) { st().pointerBlocked = blocked; }
bool Input::pointerBlocked() { return st().pointerBlocked; }

bool Input::accelerometerAvailable() { return st().accelScripted || st().hasAccel; }
// A scripted value wins over the device until clearSensorOverrides(); with neither the result is
// zero.
Vec3 Input::acceleration() {
    const State& s = st();
    if (s.accelScripted) return s.accelScript;
    return s.hasAccel ? s.accelDevice : Vec3{0, 0, 0};
}
void Input::setAcceleration(Vec3 a) {
    st().accelScripted = true;
    st().accelScript = a;
}
// The gravity estimate is filtered from accelerometer readings, so a gyroscope alone is not
// enough.
bool Input::gyroAvailable() { return st().gravityScripted || (st().hasGyro && st().hasAccel); }
bool Input::gyroEnabled() { return st().gyroEnabled; }
// Just stores the flag: gravity() answers the same whether it is on or off.
void Input::setGyroEnabled(bool on) { st().gyroEnabled = on; }
Vec3 Input::gravity() {
    const State& s = st();
    if (s.gravityScripted) return s.gravityScript;
    return gyroAvailable() ? s.gravityDevice : Vec3{0, 0, 0};
}
void Input::setGravity(Vec3 g) {
    st().gravityScripted = true;
    st().gravityScript = g;
}
void Input::clearSensorOverrides() {
    st().accelScripted = false;
    st().gravityScripted = false;
}

float Input::getAxis(std::string_view name) {
    if (st().pointerBlocked) return 0;
    auto it = st().axes.find(name);
    if (it == st().axes.end()) return 0;
    // Key, stick and script shares are summed and limited to -1..1, and the mouse is added after
    // the limit so fast movement is not cut off. Keyboard 1 and stick 0.5 give 1; with a mouse
    // share of 2.5 the result is 3.5.
    float bounded = 0, mouse = 0;
    for (auto& [src, v] : it->second) (src == "mouse" ? mouse : bounded) += v;
    return math::clamp(bounded, -1, 1) + mouse;
}

bool Input::getButton(std::string_view name) {
    if (st().pointerBlocked) return false;
    auto it = st().buttons.find(name);
    return it != st().buttons.end() && anyHeld(it->second);
}
bool Input::getButtonDown(std::string_view name) {
    if (st().pointerBlocked) return false;
    // Looks the name up without inserting it, so asking about an unknown button adds no entry.
    auto it = st().buttonDown.find(name);
    return it != st().buttonDown.end() && it->second != 0;
}
bool Input::getButtonUp(std::string_view name) {
    if (st().pointerBlocked) return false;
    auto it = st().buttonUp.find(name);
    return it != st().buttonUp.end() && it->second != 0;
}

// The value holds across frames until it is set again or reset. NaN and infinity become 0, since
// they would spoil the sum in getAxis().
void Input::setAxis(std::string_view name, float v) { setAxisSource("script", name, std::isfinite(v) ? v : 0.0f); }
void Input::setButton(std::string_view name, bool held) { setButtonSource("script", name, held); }
void Input::setSourceAxis(std::string_view source, std::string_view name, float v) {
    setAxisSource(source, name, std::isfinite(v) ? v : 0.0f);
}
void Input::setSourceButton(std::string_view source, std::string_view name, bool held) {
    setButtonSource(source, name, held);
}

void Input::setUiHitTest(std::function<bool(Vec2)> hit) { st().uiHit = std::move(hit); }

void Input::handleEvent(const SDL_Event& e) { apply(e); }
const std::vector<std::string>& Input::bindableActions() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Binding& b : kBindings) v.emplace_back(b.action);
        return v;
    }();
    return names;
}

// The steering rows have -1 as their default pad button and so cannot be bound to one.
bool Input::padBindable(std::string_view action) {
    int i = bindingIndex(action);
    return i >= 0 && kBindings[i].defaultPad >= 0;
}

KeyCode Input::boundKey(std::string_view action) {
    int i = bindingIndex(action);
    return i < 0 ? KeyCode::None : bound().keys[i];
}

KeyCode Input::defaultKey(std::string_view action) {
    int i = bindingIndex(action);
    return i < 0 ? KeyCode::None : kBindings[i].defaultKey;
}

// Main keys stay distinct because a taken key is swapped. With the defaults, binding Fire1 to C
// leaves Camera on Space. An unknown action, None or a value past the last key changes nothing and
// returns false.
bool Input::bindKey(std::string_view action, KeyCode key) {
    int i = bindingIndex(action);
    if (i < 0 || key == KeyCode::None || key >= KeyCode::Count) return false;
    Bound& b = bound();
    for (int j = 0; j < kBindingCount; ++j)
        if (j != i && b.keys[j] == key) b.keys[j] = b.keys[i];  // the other action takes the old key
    // Set after the loop, which still needs the action's old key to give away.
    b.keys[i] = key;
    // Release what the old keys held, so nothing stays pressed through the change.
    for (int j = 0; j < kBindingCount; ++j) setButtonSource("keyboard", kBindings[j].action, false);
    // Worked out afresh from the keys held now, so a key that is down acts for its new action at
    // once.
    keyboardToVirtual();
    return true;
}

int Input::boundPadButton(std::string_view action) {
    int i = bindingIndex(action);
    return i < 0 ? -1 : bound().pads[i];
}

int Input::defaultPadButton(std::string_view action) {
    int i = bindingIndex(action);
    return i < 0 ? -1 : kBindings[i].defaultPad;
}

// Swaps a taken button as bindKey() does with keys. Steering actions are refused, as they are
// driven by the stick.
bool Input::bindPadButton(std::string_view action, int button) {
    int i = bindingIndex(action);
    if (i < 0 || kBindings[i].defaultPad < 0 || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    Bound& b = bound();
    for (int j = 0; j < kBindingCount; ++j)
        if (j != i && b.pads[j] == button) b.pads[j] = b.pads[i];
    b.pads[i] = button;
    return true;
}

void Input::resetBindings() {
    bound().reset();
    keyboardToVirtual();
}

// Reading clears the value, so one press is reported once.
int Input::takePadButtonPress() { return std::exchange(bound().padPressed, -1); }

std::string Input::padButtonName(int button) {
    const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return n ? n : "";
}

int Input::padButtonFromName(std::string_view name) {
    // SDL wants a terminated string, which a string_view need not be.
    const std::string n(name);
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(n.c_str());
    return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : static_cast<int>(b);
}

int Input::addControllerMappings(const std::string& path) {
    int n = SDL_GameControllerAddMappingsFromFile(path.c_str());
    if (n < 0) Log::error(fmt::format("Cannot read the controller mappings \"{}\": {}", path, SDL_GetError()));
    else Log::info(fmt::format("{} controller mappings from \"{}\"", n, path));
    return n;
}

int Input::controllerCount() { return static_cast<int>(st().controllers.size()); }

namespace {
// Counts requests even when no controller is connected, and is kept outside State so that reset()
// leaves it.
int g_rumbles = 0;
}

void Input::rumble(float strength, int ms) {
    ++g_rumbles;
    // Maps 0..1 to the full 16-bit range: 0.5 gives 32767.
    const auto level = static_cast<Uint16>(math::clamp01(strength) * 0xFFFF);
    for (SDL_GameController* c : st().controllers)
        SDL_GameControllerRumble(c, level, level, static_cast<Uint32>(std::max(ms, 0)));  // -1 where it cannot: fine
}

int Input::rumbleRequests() { return g_rumbles; }

void Input::setRecorder(Recorder recorder) { st().recorder = std::move(recorder); }
void Input::setDeviceEventsIgnored(bool ignored) { st().ignoreDevices = ignored; }

// Clears what belongs to ended epochs. A press in epoch 5 is visible for that frame; endFrame()
// makes it 6 and this call then clears it. A press made between the two calls is stamped 6 already
// and survives into the new frame.
void Input::beginFrame() {
    State& s = st();
    const uint64_t e = s.epoch;
    auto clear = [e](uint64_t& stamp) {
        if (stamp && stamp < e) stamp = 0;
    };
    for (auto& x : s.down) clear(x);
    for (auto& x : s.up) clear(x);
    for (auto& x : s.mouseDown) clear(x);
    for (auto& x : s.mouseUp) clear(x);
    if (s.mouseDeltaAt < e) s.mouseDelta = {0, 0};
    std::erase_if(s.buttonDown, [e](const auto& kv) { return kv.second < e; });
    std::erase_if(s.buttonUp, [e](const auto& kv) { return kv.second < e; });
    std::erase_if(s.pointerEvents, [e](const PointerEvent& p) { return p.stamp < e; });
    // An ended touch goes once its epoch is over, while a live one that did not change turns
    // Stationary below.
    std::erase_if(s.touches, [e](const Touch& t) {
        return t.stamp < e && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
    });
    for (auto& t : s.touches)
        if (t.stamp < e) {
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = {0, 0};
        }
    // Passes the cleared movement on to the axes; otherwise a mouse that has stopped would go on
    // steering.
    mouseToVirtual();
}

void Input::endFrame() {
    State& s = st();
    // Must come before the releases below, so that their up stamps belong to the next frame and
    // its beginFrame() keeps them.
    ++s.epoch;
    // A tapped key comes up between frames: the next frame sees its release.
    std::vector<KeyCode> tapped;
    tapped.swap(s.tapped);
    for (KeyCode k : tapped) releaseKey(k);
}

// Forgets input but keeps what belongs to the running program: the hit test, the recorder and the
// open devices with their flags. Scripted sensors, the ignore flag and the pointer block go back
// to their defaults. Dropping the handles would leave the devices open with nobody to close them.
void Input::reset() {
    State& s = st();
    auto hit = s.uiHit;
    auto recorder = s.recorder;
    auto sensors = s.sensors;
    auto controllers = s.controllers;
    bool hasAccel = s.hasAccel, hasGyro = s.hasGyro;
    s = State{};
    s.uiHit = hit;
    s.recorder = recorder;
    s.sensors = sensors;
    s.controllers = controllers;
    s.hasAccel = hasAccel;
    s.hasGyro = hasGyro;
}

InputSystem::InputSystem(bool pollEvents, bool devices)
    : poll_(pollEvents && devices), subsystems_(SDL_INIT_EVENTS | SDL_INIT_SENSOR | SDL_INIT_GAMECONTROLLER) {
    State& s = st();
    // A run with no window and no devices has nothing for SDL to report: SDL stays unloaded.
    if (!devices) return;
    if (SDL_InitSubSystem(subsystems_) == 0) {
        // Remembered so the destructor shuts down only what was started here.
        sdlSubsystems_ = true;
        // Controllers are not opened in this loop: SDL reports those already plugged in as added
        // devices, and the event handler opens them.
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            SDL_SensorType t = SDL_SensorGetDeviceType(i);
            if (t != SDL_SENSOR_ACCEL && t != SDL_SENSOR_GYRO) continue;
            if (SDL_Sensor* sensor = SDL_SensorOpen(i)) {
                s.sensors.push_back(sensor);
                if (t == SDL_SENSOR_ACCEL) s.hasAccel = true;
                else s.hasGyro = true;
            }
        }
    } else {
        Log::info(fmt::format("input: no sensors or controllers ({})", SDL_GetError()));
    }
}

InputSystem::~InputSystem() {
    State& s = st();
    // Devices are closed before their subsystems shut down. The lists are then emptied because the
    // state outlives this object and a later InputSystem fills it again.
    for (SDL_Sensor* sensor : s.sensors) SDL_SensorClose(sensor);
    for (SDL_GameController* c : s.controllers) SDL_GameControllerClose(c);
    s.sensors.clear();
    s.controllers.clear();
    s.hasAccel = s.hasGyro = false;
    if (sdlSubsystems_) SDL_QuitSubSystem(subsystems_);
}

int InputSystem::sensorCount() const { return static_cast<int>(st().sensors.size()); }

void InputSystem::beginFrame() {
    // Runs before polling, so old flags are gone when new events arrive. Those carry the current
    // epoch and stay visible for the whole frame.
    Input::beginFrame();
    if (poll_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Input::handleEvent(e);
    }
}

void InputSystem::endFrame() { Input::endFrame(); }

void InputSystem::sceneLoaded() {
    // The new scene's widgets have not seen the presses that began in the old one.
    State& s = st();
    // Just these two sources are let go; keys, mouse and controllers stay as they are. The loop
    // may call setButtonSource() because it writes to entries that exist already.
    for (const char* src : {"stick", "button"})
        for (auto& [name, srcs] : s.buttons)
            if (srcs.count(src)) setButtonSource(src, name, false);
    // An axis has no down or up flags, so the share can be zeroed in place.
    for (auto& [name, srcs] : s.axes)
        if (srcs.count("stick")) srcs["stick"] = 0;
}

}  // namespace kestrel
