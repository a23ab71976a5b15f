#pragma once
// The engine services the control layout and the touch diagnostic reach: the
// player's store (the controls' places), the GUI's HUD switch and the touches on
// the screen.
//
// The folder's seam (platform/core/seam.h): tests install a small fake
// (tests/controls/control_layout_test.cpp); controls_engine_adapter.cpp binds it to
// the engine and registerControlsComponents() installs that. The drag events come
// from the UI's pointer events (platform/ui), the widgets are typed fields.

#include "platform/core/seam.h"

#include <string>

namespace kestrel {

class ControlsPlatform : public Seam<ControlsPlatform> {
public:
    virtual ~ControlsPlatform() = default;

    // The player's store; a key never written reads as "" or 0.
    virtual std::string getString(const std::string& key) { return memory_.get(key, std::string()); }
    virtual void setString(const std::string& key, const std::string& value) { memory_.set(key, value); }
    virtual float getFloat(const std::string& key) { return memory_.get(key, 0.0f); }
    virtual void setFloat(const std::string& key, float value) { memory_.set(key, value); }
    virtual void deleteKey(const std::string& key) { memory_.erase(key); }

    // The game's HUD (radar, markers, crosshair) stops drawing; calls nest, each
    // hideHud() wants one showHud().
    virtual void hideHud() {}
    virtual void showHud() {}

    // The fingers on the screen now, and whether touch `index` lifted this frame.
    virtual int touchCount() { return 0; }
    virtual bool touchEnded(int /*index*/) { return false; }

private:
    MemoryKeys memory_;
};

// The player's store bound to the engine, the rest built in: the engine adapter
// derives from it, and so does a test's fake.
class StoreControlsPlatform : public ControlsPlatform {
public:
    std::string getString(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;
    float getFloat(const std::string& key) override;
    void setFloat(const std::string& key, float value) override;
    void deleteKey(const std::string& key) override;
};

// Binds the seam to the engine's modules; registerControlsComponents() calls it.
void installControlsEngineAdapter();

}  // namespace kestrel
