#pragma once
// The engine services the gameplay flow reaches: the player's store and its
// progress record, text and image widgets, the main camera's projection, the
// global audio pause, the keyboard, window focus and the application services.
//
// Design note: the flow is a few hundred lines of rules (outcome, unlocks,
// panels, timers) over these calls, and the engine modules behind them were
// built alongside it. One narrow seam lets the rules run against a small fake in
// tests; the built-in implementation calls the real modules. Widgets are
// addressed by the scene object that carries them, so content names them by
// path. Every call is safe on an object without the widget: it does nothing and
// returns the neutral value.

#include "platform/core/core.h"
#include "platform/input/input.h"

#include <string>

namespace kestrel {

class GameplayPlatform {
public:
    virtual ~GameplayPlatform() = default;

    // The installed services: the built-in one (the engine's modules) unless a
    // test installs another.
    static GameplayPlatform& get();
    // Not owned; null restores the built-in one.
    static void install(GameplayPlatform* platform);

    // The level-progress record (Preferences): "level" and "levelUnlock", both 1
    // when unset. A write saves all eight keys of the record and flushes the store.
    virtual int level();
    virtual void setLevel(int level);
    virtual int levelUnlock();
    virtual void setLevelUnlock(int levelUnlock);

    // Any other integer key of the player's store; unset reads as 0.
    virtual int getInt(const std::string& key);
    virtual void setInt(const std::string& key, int value);

    // Widgets found on the object given.
    virtual void setText(SceneObject&, const std::string&);
    virtual void setImageColor(SceneObject&, const Color&);
    // Width and height of the widget's on-screen rectangle in whole pixels.
    virtual Vec2 pixelSize(SceneObject&);
    // Places the widget at a screen point: pixels, origin bottom-left.
    virtual void setScreenPosition(SceneObject&, const Vec3&);
    // The widget's on-screen rectangle (x0, y0, x1, y1: pixels, origin bottom-left); false
    // when the object is no widget or is not shown.
    virtual bool screenBox(SceneObject&, Vec4& /*out*/);

    // The main camera's projection of a world point: pixels from the bottom-left,
    // z the depth. False when there is no main camera.
    virtual bool worldToScreenPoint(const Vec3&, Vec3&);

    // The engine's global audio pause (the game's, not the window's).
    virtual void setAudioPaused(bool);

    // True in the frame the key went down.
    virtual bool keyDown(KeyCode);
    // True in the frame the virtual button ("Cancel": Escape or a controller's Start) went down.
    virtual bool buttonDown(const std::string& name);
    // False while the window (or the app on a phone) is in the background.
    virtual bool hasFocus();

    virtual bool networkReachable();
    virtual void quit();
};

// Enables the first component of the named registered type on the object
// ("Animator", "AudioSource"); false when there is none.
bool enableComponentNamed(SceneObject& object, std::string_view typeName);

// The first live component whose type has this class name, in hierarchy order;
// null when no active object has one. Used for the few controllers
// of other subsystems the flow addresses by type.
Component* findComponentNamed(std::string_view typeName);

}  // namespace kestrel
