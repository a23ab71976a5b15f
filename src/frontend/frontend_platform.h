#pragma once
// The engine services the front end's screens reach: the player's store, the
// mixer's volumes and pause, the menus' click sound, the input layer's swipe axis,
// keys and its key and controller bindings, the application (links, quit, the busy
// indicator) and a panel's animation.
//
// The folder's seam (platform/core/seam.h): tests install a small fake
// (tests/frontend/frontend_fixture.h); frontend_engine_adapter.cpp binds it to the
// engine and registerFrontendComponents() installs that. The screens' widgets are
// typed fields of their components and are used directly. Every call is safe on an
// object without the component it asks for: it does nothing and returns the
// neutral value.

#include "platform/audio/audio.h"  // AudioClip: the content's clip fields
#include "platform/core/core.h"
#include "platform/core/seam.h"
#include "platform/input/input.h"  // KeyCode

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class FrontendPlatform : public Seam<FrontendPlatform> {
public:
    virtual ~FrontendPlatform() = default;

    // The player's store; a key never written reads as the value given.
    virtual int getInt(const std::string& key) { return memory_.get(key, 0); }
    virtual std::string getString(const std::string& key) { return memory_.get(key, std::string()); }
    virtual void setString(const std::string& key, const std::string& value) { memory_.set(key, value); }
    virtual float getFloat(const std::string& key, float unset) { return memory_.get(key, unset); }
    virtual void setFloat(const std::string& key, float value) { memory_.set(key, value); }
    virtual void deleteKey(const std::string& key) { memory_.erase(key); }

    // The mixer: the game's pause, the master volume and the player's music and
    // effects volumes (0..1, clamped by the mixer).
    virtual void setAudioPaused(bool) {}
    virtual float volume() { return 1; }
    virtual void setVolume(float) {}
    virtual float musicVolume() { return 1; }
    virtual void setMusicVolume(float) {}
    virtual float effectsVolume() { return 1; }
    virtual void setEffectsVolume(float) {}

    // A sound source for a screen's button clicks, added to the object (silent until
    // played); null when none could be made.
    virtual Component* addClickSource(SceneObject&, const std::shared_ptr<AudioClip>&) { return nullptr; }
    virtual void playOneShot(Component& /*source*/, const std::shared_ptr<AudioClip>&) {}

    // Input: a virtual axis ("Mouse X"), a key that went down this frame.
    virtual float axis(std::string_view /*name*/) { return 0; }
    virtual bool keyDown(KeyCode) { return false; }

    // The input layer's bindings: the actions a player may rebind, each one's key and,
    // for the buttons, its controller button (SDL's button numbers and names; -1 none).
    virtual std::vector<std::string> bindableActions() { return {}; }
    virtual bool padBindable(const std::string& /*action*/) { return false; }
    virtual KeyCode boundKey(const std::string& /*action*/) { return KeyCode::None; }
    virtual KeyCode defaultKey(const std::string& /*action*/) { return KeyCode::None; }
    virtual void bindKey(const std::string& /*action*/, KeyCode) {}
    virtual int boundPadButton(const std::string& /*action*/) { return -1; }
    virtual int defaultPadButton(const std::string& /*action*/) { return -1; }
    virtual void bindPadButton(const std::string& /*action*/, int /*button*/) {}
    virtual void resetBindings() {}
    // The controller button pressed since the last call (and forgets it); -1 none.
    virtual int takePadButtonPress() { return -1; }
    virtual std::string padButtonName(int /*button*/) { return {}; }
    virtual int padButtonFromName(const std::string& /*name*/) { return -1; }

    // The application.
    virtual void openURL(const std::string&) {}
    virtual void quit() {}
    // Shows the platform's busy indicator, large, until the next scene has loaded.
    virtual void showBusyIndicator() {}
    // Puts the busy indicator over the middle of `spot`'s rectangle, where the screen
    // knows no control is (null: its own place); until the next scene has loaded.
    virtual void placeBusyIndicator(SceneObject* /*spot*/) {}
    // Stops the animation of the object's animator (a panel's entrance).
    virtual void stopAnimation(SceneObject&) {}

private:
    MemoryKeys memory_;
};

// The player's store bound to the engine, everything else built in: the engine
// adapter derives from it, and so does a test's fake that records the rest but
// keeps the real (memory-only) store.
class StoreFrontendPlatform : public FrontendPlatform {
public:
    int getInt(const std::string& key) override;
    std::string getString(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;
    float getFloat(const std::string& key, float unset) override;
    void setFloat(const std::string& key, float value) override;
    void deleteKey(const std::string& key) override;
};

// Binds the seam to the engine's modules; registerFrontendComponents() calls it.
void installFrontendEngineAdapter();

}  // namespace kestrel
