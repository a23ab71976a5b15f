#pragma once
// The player's controls and sound: the "ControlSettings" template's panel, opened from the
// menu's settings. Each action's key (and, for the buttons, its controller button) is shown
// and rebound by pressing its row and then the new key or button; RESET TO DEFAULTS puts all
// back. Two sliders set the music and effects volumes.
//
// Stored under keys of their own: "key.<action>" and "pad.<action>" (texts: a key name as
// the input scripts write it, a controller button as SDL names it, written only when it
// differs from the default), "musicVolume" and "effectsVolume" (floats 0..1, 1 unwritten).

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

#include <string>

namespace kestrel {

// Reads the stored bindings and volumes into the input layer and the mixer (at start).
void applyStoredControlSettings();

class ControlSettings : public Component {
public:
    Ref<SceneObject> Panel;
    Ref<Slider> MusicSlider, EffectsSlider;
    Ref<Text> Hint;

    void start() override;
    void update() override;

    void Open();
    void Close();
    void RebindKey(std::string action);
    void RebindPad(std::string action);
    void ResetDefaults();
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);

    // The action waiting for its new key or button ("" none), and which kind.
    const std::string& listening() const { return listening_; }

private:
    void refresh();
    void finish(const std::string& said);
    std::string listening_;
    bool listeningPad_ = false;
};

// The names a player reads for a key ("Up arrow", "Left Ctrl", "1") and a controller button
// ("A", "Right shoulder", "D-pad up"); the store keeps the input layer's own names.
std::string keyLabel(KeyCode key);
std::string padButtonLabel(const std::string& sdlName);

void registerControlSettings();

}  // namespace kestrel
