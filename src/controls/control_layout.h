#pragma once
// The control layout: on-screen control buttons that the player drags to places
// of their own, kept in the store between runs.
//
// Eleven controls take part. Each has a drag handler (`Fire_Drag` …), put on the
// control's button in the layout screen, and a placer (`Fire_Drop` …), put where
// the control is used. Both are one implementation (ControlDragHandler,
// ControlPlacer) with the control's number and name as data; the eleven pairs of
// class names exist so content names them, each with its object field named after
// the control ("Fire" in Fire_Drag and Fire_Drop).
//
// Store keys of control n named C: "Customized<n>" (text, "true" once dragged;
// anything else, "TRUE" included, means the scene's place holds) and "<C>X",
// "<C>Y", "<C>Z" (floats, the control object's world position after the last
// drag; on a screen-space canvas that is screen pixels and depth).
//
// Both components re-apply a stored place at start and every frame, so a
// customised control cannot be moved by anything else for longer than a frame.
//
// This game's controls take six of the eleven slots (the slot names and numbers
// are the stored keys, kept as they were):
//   slot 7 Movement   the stick           slot 1 Fire       FIRE
//   slot 3 GunChange  MISSILE ("Fire2")   slot 8 Reload     RELOAD (gun jet only)
//   slot 2 Zoom       CAM                 slot 4 GunPickup  the pause button
// Slots 5 GunDrop, 6 Jump, 9 Run, 10 Crouch and 11 Gernade have no control in this
// game: the layout screen does not offer them and nothing places them (the reset
// still clears their flags). The layout screen draws each control as the flight
// screen does, at the flight screen's places.

#include "platform/core/core.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/widgets.h"

#include <array>
#include <string>
#include <string_view>

namespace kestrel {


struct ControlInfo {
    int number;        // 1..11
    const char* name;  // "Fire", "Zoom", …
};

inline constexpr int kControlCount = 11;
inline constexpr std::array<ControlInfo, kControlCount> kControls{{
    {1, "Fire"},
    {2, "Zoom"},
    {3, "GunChange"},
    {4, "GunPickup"},
    {5, "GunDrop"},
    {6, "Jump"},
    {7, "Movement"},
    {8, "Reload"},
    {9, "Run"},
    {10, "Crouch"},
    {11, "Gernade"},
}};

// "Customized1" … "Customized11".
std::string controlFlagKey(const ControlInfo& c);
// "FireX", "FireY", "FireZ" for axis 0, 1, 2.
std::string controlPositionKey(const ControlInfo& c, int axis);
// True when the control's flag holds exactly "true".
bool controlCustomized(const ControlInfo& c);

// What a drag handler and a placer share: the control's object and the stored place.
class ControlLayoutPart : public Component {
public:
    // The control's object; registered under the control's name.
    Ref<SceneObject> control;

    virtual const ControlInfo& info() const = 0;
    // The last place read from the store (zeros when the control is not customised).
    const std::array<float, 3>& buttonPosition() const { return ButtonPosition; }

protected:
    // Reads the stored place and, when the control is customised, puts the
    // control's object there. Returns whether it was customised.
    bool applyStoredPlace(bool logFlag);

    std::array<float, 3> ButtonPosition{0, 0, 0};
};

class ControlDragHandler : public ControlLayoutPart, public DragHandler {
public:
    void start() override;
    void update() override { SetKey(); }

    // Each pointer-drag event over the handler's object: the handler's object
    // follows the pointer and the control's place is stored.
    void OnDrag(const PointerEventData& e) override;
    void SetKey() { applyStoredPlace(false); }

    // Back to the places the control and the handler had when the screen started
    // (before any stored place was applied); used by the layout reset.
    void restoreScenePlace();

private:
    Vec3 sceneControlPlace_{0, 0, 0};
    Vec3 sceneHandlerPlace_{0, 0, 0};
    bool remembered_ = false;
    bool toldMissing_ = false;
};

class ControlPlacer : public ControlLayoutPart {
public:
    void start() override { GetKey(); }
    void update() override { GetKey(); }
    // As the drag handler's SetKey, and logs the flag's text when it is "true".
    void GetKey() { applyStoredPlace(true); }
};

template <int N>
class ControlDrag : public ControlDragHandler {
public:
    static_assert(N >= 1 && N <= kControlCount);
    const ControlInfo& info() const override { return kControls[N - 1]; }
};

template <int N>
class ControlDrop : public ControlPlacer {
public:
    static_assert(N >= 1 && N <= kControlCount);
    const ControlInfo& info() const override { return kControls[N - 1]; }
};

class Fire_Drag final : public ControlDrag<1> {};
class Zoom_Drag final : public ControlDrag<2> {};
class GunChange_Drag final : public ControlDrag<3> {};
class GunPickup_Drag final : public ControlDrag<4> {};
class GunDrop_Drag final : public ControlDrag<5> {};
class Jump_Drag final : public ControlDrag<6> {};
class Movement_Drag final : public ControlDrag<7> {};
class Reload_Drag final : public ControlDrag<8> {};
class Run_Drag final : public ControlDrag<9> {};
class Crouch_Drag final : public ControlDrag<10> {};
class Gernade_Drag final : public ControlDrag<11> {};

class Fire_Drop final : public ControlDrop<1> {};
class Zoom_Drop final : public ControlDrop<2> {};
class GunChange_Drop final : public ControlDrop<3> {};
class GunPickup_Drop final : public ControlDrop<4> {};
class GunDrop_Drop final : public ControlDrop<5> {};
class Jump_Drop final : public ControlDrop<6> {};
class Movement_Drop final : public ControlDrop<7> {};
class Reload_Drop final : public ControlDrop<8> {};
class Run_Drop final : public ControlDrop<9> {};
class Crouch_Drop final : public ControlDrop<10> {};
class Gernade_Drop final : public ControlDrop<11> {};

// The layout screen's "reset layout" button: clears the eleven flag keys (the
// position keys stay, unread) and puts every drag handler's control of the
// scene back where the screen placed it.
class ControlLayoutReset : public Component {
public:
    void ResetLayout();
};

// On a full-screen panel: while it is shown, the game's GUI (radar, markers, crosshair)
// is not drawn over it (the radar covered the layout screen's Done button).
class HidesGameGui : public Component {
public:
    void onEnable() override;
    void onDisable() override;

private:
    bool hiding_ = false;
};

// Clears "Customized1" … "Customized11".
void clearControlLayout();

// Touch diagnostic: the number of fingers on the screen, and a one-frame flash of
// `Button` when two touches end within 0.5 s of each other. A developer's tool: its
// object hides itself at start unless `shown` (a debug build, or --debug-touch).
class TouchCounter : public Component {
public:
#ifdef NDEBUG
    static inline bool shown = false;
#else
    static inline bool shown = true;
#endif

    Ref<Text> TouchCount;
    Ref<SceneObject> Button;
    int tapCount = 0;
    Ref<Text> TapCount;
    Ref<Text> OnoFF;

    int onOffButton() const { return OnOffButton; }

    void start() override;
    void update() override;
    void lateUpdate() override;

private:
    Routine resetTaps();

    int OnOffButton = 2;  // 2 idle, 4 the flash frame
    int resets_ = 0;      // names each 0.5-s reset apart: none is ever cancelled
};

}  // namespace kestrel
