#pragma once
// Device input and the touch-input layer.
//
// Input is a plain control value that any source writes: SDL events (keyboard,
// mouse, fingers, game controller, sensors), the on-screen stick and fire button,
// the input script and the autopilot bot. Readers never know which one it was.
//
// Virtual axes and buttons by name:
//   "Mouse X", "Mouse Y"   steering, -1..1 from keys (arrows / WASD), the on-screen
//                          stick, a controller's left stick, plus the mouse's
//                          movement while a button is held off the UI (unbounded)
//   "Horizontal", "Vertical"  the same keys and sticks, without the mouse
//   "Fire1"                Space, left mouse off the UI, the on-screen fire button,
//                          controller A or right trigger: the gun
//   "Fire2"                Left Ctrl or X, right mouse off the UI, the on-screen
//                          missile button, controller B or left trigger: the rack
//   "SwitchWeapon"         Q, controller X: the next weapon (one-fire-button layouts)
//   "Camera"               C, controller Y: switch camera
//   "Cancel"               Escape, controller Start: pause
//   "Reload"               R, controller right shoulder: refill the gun's clip
// Each source keeps its own contribution; a button is held while any source holds it.
//
// Positions are screen pixels with the origin bottom-left, y up. The mouse also
// acts as touch 0 (fingers get ids from 1), so touch code works on the desktop.
#include "platform/core/field_codec.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace kestrel {

enum class KeyCode : int {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    Space, Return, Escape, Backspace, Tab,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

const char* keyName(KeyCode k);
// Names as above ("Alpha1", "Space"), any case; a single letter or digit ("a", "1") too.
bool parseKeyCode(std::string_view name, KeyCode& out);

template <>
struct FieldCodec<KeyCode> {
    static void read(const Json& j, KeyCode& out, FieldContext&);
    static Json write(const KeyCode& k) { return keyName(k); }
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
    uint64_t stamp = 0;  // the input frame it last changed in (bookkeeping)
};

// Pointer transitions of this frame in the order they happened, so a press and
// release inside one frame are both seen (the UI routes these).
struct PointerEvent {
    enum Kind { Down, Move, Up } kind = Down;
    int pointerId = 0;
    Vec2 position{0, 0};
    uint64_t stamp = 0;  // bookkeeping
};

class Input {
public:
    // Keyboard.
    static bool getKey(KeyCode k);
    static bool getKeyDown(KeyCode k);  // went down this frame
    static bool getKeyUp(KeyCode k);    // went up this frame
    static void pressKey(KeyCode k);
    static void releaseKey(KeyCode k);
    // By name, for scripts; false (and a logged error) for an unknown name.
    static bool pressKey(std::string_view name);
    static bool releaseKey(std::string_view name);
    // Down and held for this frame, released at the start of the next (a script's "key").
    static bool tapKey(std::string_view name);

    // Mouse: position in pixels (origin bottom-left); buttons 0 left, 1 right, 2 middle.
    static Vec2 mousePosition();
    static bool getMouseButton(int b);
    static bool getMouseButtonDown(int b);
    static bool getMouseButtonUp(int b);
    static void setMousePosition(Vec2 p);
    // Moves the pointer position only (no movement, no touch): fingers and
    // scripted pointers do this, so mousePosition() follows the latest pointer
    // as it does on a phone.
    static void warpMousePosition(Vec2 p);
    static void setMouseButton(int b, bool held);

    // Touches, the mouse included as touch 0 (while a button is held).
    static const std::vector<Touch>& touches();
    static int touchCount() { return static_cast<int>(touches().size()); }
    static const Touch* getTouch(int i);
    static void touchDown(int fingerId, Vec2 p);
    static void touchMove(int fingerId, Vec2 p);
    static void touchUp(int fingerId, Vec2 p);
    static const std::vector<PointerEvent>& pointerEvents();
    // Every pointer event not yet taken, in order, whenever it was written (the UI
    // system routes these, so a press made mid-frame reaches the widgets next frame).
    static std::vector<PointerEvent> takeUiPointerEvents();
    // While something modal covers the whole screen (a full-screen advertisement), the game
    // hears nothing: pointer presses reach neither the widgets beneath nor the jet's mouse
    // steering and fire, and keys, virtual axes and buttons (every source's) read as idle.
    static void setPointerBlocked(bool blocked);
    static bool pointerBlocked();

    // Motion sensors, in units of g, device axes, as a phone reports them
    // (flat on a table, face up: acceleration (0, 0, -1)). A scripted value wins
    // over the device's and counts as the device having that sensor.
    static bool accelerometerAvailable();
    static Vec3 acceleration();
    static void setAcceleration(Vec3 a);
    static bool gyroAvailable();
    static bool gyroEnabled();
    static void setGyroEnabled(bool on);
    // Gravity in device axes (unit length, g): the accelerometer low-passed.
    static Vec3 gravity();
    static void setGravity(Vec3 g);
    static void clearSensorOverrides();

    // Virtual axes and buttons.
    static float getAxis(std::string_view name);
    static bool getButton(std::string_view name);
    static bool getButtonDown(std::string_view name);
    static bool getButtonUp(std::string_view name);
    // The script's own values: held until changed.
    static void setAxis(std::string_view name, float v);
    static void setButton(std::string_view name, bool held);
    // A named source's contribution (the on-screen stick writes "stick").
    static void setSourceAxis(std::string_view source, std::string_view name, float v);
    static void setSourceButton(std::string_view source, std::string_view name, bool held);

    // Mouse movement in pixels times this gives the mouse's share of "Mouse X/Y".
    static inline float mouseSensitivity = 0.1f;
    // Where a press lands on the UI the mouse does not steer or fire.
    static void setUiHitTest(std::function<bool(Vec2)> hit);

    // Bindings: the keys and controller buttons behind the actions the player can rebind.
    // Steering "Up", "Down", "Left", "Right" (keys only) and the buttons "Fire1", "Fire2",
    // "SwitchWeapon", "Camera", "Cancel", "Reload". W, A, S, D and X keep steering and Fire2 as well
    // unless the player bound that key to an action. Binding a key or button another action
    // has swaps the two, so no action is left unreachable.
    static const std::vector<std::string>& bindableActions();
    static bool padBindable(std::string_view action);  // the buttons, not the steering
    static KeyCode boundKey(std::string_view action);
    static KeyCode defaultKey(std::string_view action);
    static bool bindKey(std::string_view action, KeyCode key);
    // SDL_GameControllerButton values; -1 for none.
    static int boundPadButton(std::string_view action);
    static int defaultPadButton(std::string_view action);
    static bool bindPadButton(std::string_view action, int button);
    static void resetBindings();
    // The controller button pressed since the last call, or -1 (the settings' listening row).
    static int takePadButtonPress();
    // A button's name as SDL writes it ("a", "start"), and back; -1 for an unknown name.
    static std::string padButtonName(int button);
    static int padButtonFromName(std::string_view name);

    // Game controllers. SDL knows the common ones; a file in SDL's controller database format
    // adds more (the user's $XDG_CONFIG_HOME/kestrel/gamecontrollerdb.txt): returns the
    // mappings it added, -1 (logged) for a file that could not be read. Controllers are
    // opened as they are plugged in and closed as they go.
    static int addControllerMappings(const std::string& path);
    static int controllerCount();
    // Shakes every open controller that can: strength 0..1 for `ms` milliseconds. Counted
    // (rumbleRequests) whether or not a controller is there to feel it.
    static void rumble(float strength, int ms);
    static int rumbleRequests();

    // Applies an SDL event at once.
    static void handleEvent(const SDL_Event& e);
    // Told of what each SDL event did, as input-script verbs and their words ("key Space down",
    // "mouse 640 360", "mousebutton 0 down", "touch 1001 began X Y", "axis \"Mouse X\" 0.5
    // controller", "accel X Y Z"): a recording (--record) writes these with the frame's time.
    // Real fingers are written from id 1000, clear of the script's own touches. Null: off.
    using Recorder = std::function<void(std::string_view verbAndWords)>;
    static void setRecorder(Recorder recorder);
    // While on (a replay), SDL's input events are dropped: the recording is the only player.
    static void setDeviceEventsIgnored(bool ignored);
    // A frame's input lasts from its start to the next frame's start: beginFrame
    // clears the downs, ups, pointer events and movement of frames that have
    // ended (and drops ended touches); endFrame marks the end. Whatever is written
    // in between (events, scripts, tests between two frames) belongs to the next
    // frame, and what a frame saw can still be read after it.
    static void beginFrame();
    static void endFrame();
    // Everything released, every source and override cleared.
    static void reset();
};

// The input part of the frame. Add it before the UI system and after the window
// (whose event listener should call Input::handleEvent). With pollEvents set it
// takes SDL's event queue itself at the start of the frame: for runs with no
// window, and tests that push events. With `devices` off (a headless run: no window,
// nobody at a controller or tilting it) SDL is not started at all: it would have no
// event to give, and it would look for newly plugged controllers at every poll (a
// system call a frame) and load its libraries at start (see sdl_on_demand.cpp).
class InputSystem : public Subsystem {
public:
    explicit InputSystem(bool pollEvents = false, bool devices = true);
    ~InputSystem() override;
    void beginFrame() override;
    void endFrame() override;
    void sceneLoaded() override;

    int sensorCount() const;

private:
    bool poll_;
    bool sdlSubsystems_ = false;
    uint32_t subsystems_ = 0;  // SDL_INIT_* flags
};

}  // namespace kestrel
