#pragma once
// The engine services the gameplay flow reaches: the player's store and its
// progress record, text and image widgets, the main camera's projection, the
// global audio pause and one-off sounds, the keyboard, window focus and the application services.
//
// The folder's seam (platform/core/seam.h): tests install a small fake
// (tests/gameplay/gameplay_world.h); gameplay_engine_adapter.cpp binds it to
// the engine and registerGameplayComponents() installs that. Widgets are
// addressed by the scene object that carries them, so content names them by
// path. Every call is safe on an object without the widget: it does nothing and
// returns the neutral value.

#include "platform/core/core.h"
#include "platform/core/seam.h"
#include "platform/input/input.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace kestrel {

class AudioClip;

class GameplayPlatform : public Seam<GameplayPlatform>, public CameraSeam {
public:
    // The level-progress record (Preferences): "level" and "levelUnlock", both 1
    // when unset. A write saves all eight keys of the record and flushes the store.
    virtual int level() { return memoryInt("level", 1); }
    virtual void setLevel(int level) { memoryInts_["level"] = level; }
    virtual int levelUnlock() { return memoryInt("levelUnlock", 1); }
    virtual void setLevelUnlock(int levelUnlock) { memoryInts_["levelUnlock"] = levelUnlock; }

    // Any other integer key of the player's store; unset reads as 0.
    virtual int getInt(const std::string& key) { return memoryInt(key, 0); }
    virtual void setInt(const std::string& key, int value) { memoryInts_[key] = value; }

    // Widgets found on the object given.
    virtual void setText(SceneObject&, const std::string&) {}
    virtual void setImageColor(SceneObject&, const Color&) {}
    // Width and height of the widget's on-screen rectangle in whole pixels.
    virtual Vec2 pixelSize(SceneObject&) { return {0, 0}; }
    // Screen pixels per layout pixel of the widget's canvas (1.5 on a 1080-line screen).
    virtual float uiScale(SceneObject&) { return 1; }
    // Places the widget at a screen point: pixels, origin bottom-left.
    virtual void setScreenPosition(SceneObject&, const Vec3&) {}
    // The widget's on-screen rectangle (x0, y0, x1, y1: pixels, origin bottom-left); false
    // when the object is no widget or is not shown.
    virtual bool screenBox(SceneObject&, Vec4& /*out*/) { return false; }
    // False when nobody sees this frame's picture (headless): what only places widgets on
    // the screen can wait for a frame that is drawn.
    virtual bool frameSeen() { return true; }

    // Cameras: mainCamera, renderingCamera, worldToScreenPoint (CameraSeam).

    // The engine's global audio pause (the game's, not the window's).
    virtual void setAudioPaused(bool) {}
    // A one-off sound at a world point, at `volume` (0..1) of the clip's own.
    virtual void playClipAtPoint(const std::shared_ptr<AudioClip>&, const Vec3& /*at*/, float /*volume*/) {}

    // True in the frame the key went down.
    virtual bool keyDown(KeyCode) { return false; }
    // True in the frame the virtual button ("Cancel": Escape or a controller's Start) went down.
    virtual bool buttonDown(const std::string& /*name*/) { return false; }
    // False while the window (or the app on a phone) is in the background.
    virtual bool hasFocus() { return true; }

    virtual bool networkReachable() { return true; }
    virtual void quit() {}

private:
    int memoryInt(const std::string& key, int unset) const {
        auto it = memoryInts_.find(key);
        return it == memoryInts_.end() ? unset : it->second;
    }
    std::unordered_map<std::string, int> memoryInts_;
};

// The player's store and its progress record bound to the engine, everything else
// built in: the engine adapter derives from it, and so does a test's fake that
// records widgets but keeps the real (memory-only) store.
class StoreGameplayPlatform : public GameplayPlatform {
public:
    int level() override;
    void setLevel(int level) override;
    int levelUnlock() override;
    void setLevelUnlock(int levelUnlock) override;
    int getInt(const std::string& key) override;
    void setInt(const std::string& key, int value) override;
};

// Binds the seam to the engine's modules; registerGameplayComponents() calls it.
void installGameplayEngineAdapter();

// Enables the first component of the named registered type on the object
// ("Animator", "AudioSource"); false when there is none.
bool enableComponentNamed(SceneObject& object, std::string_view typeName);

// The first live component whose type has this class name, in hierarchy order;
// null when no active object has one. Used for the few controllers
// of other subsystems the flow addresses by type.
Component* findComponentNamed(std::string_view typeName);

}  // namespace kestrel
