#pragma once
// Head-up overlays of the player's jet, drawn with the immediate-mode GUI.
//
// Indicator draws the gun crosshair and a marker over every tagged object ahead
// of the jet (within a cosine of 0.7 of the nose and closer than DistanceSee).
// ModernIndicator draws, in the cockpit view only, a green HUD: crosshair,
// markers, a horizon line turning with the roll, an altitude ladder scrolling
// with height, and the speed ("SPD 100").

#include "platform/core/core.h"
#include "platform/core/enum_names.h"
#include "platform/gui/gui.h"  // GuiRect

#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class FlightSystem;
class Texture;

enum class NavMode : int { Third = 0, Cockpit = 1, None = 2 };

class Indicator : public Component {
public:
    std::vector<std::string> TargetTag;
    std::vector<std::shared_ptr<Texture>> NavTexture;  // marker of TargetTag[i]
    std::shared_ptr<Texture> Crosshair;     // chase view
    std::shared_ptr<Texture> Crosshair_in;  // cockpit view
    Vec2 CrosshairOffset{0, 0};             // pixels from the screen centre
    Vec2 CrosshairOffset_in{0, 0};
    float DistanceSee = 800;
    float Alpha = 0.7f;
    std::vector<Ref<SceneObject>> CockpitCamera;  // camera objects; filled on creation when empty
    int PrimaryCameraIndex = 0;              // the entry that stands for the cockpit view
    bool Show = true;
    NavMode Mode = NavMode::Third;
    Ref<FlightSystem> flight;
    Ref<Component> CurrentCamera;  // the camera that projects the markers
    // Widgets carrying this tag (the flight's buttons and stick): a marker that would sit on
    // one (its enemy flying behind CAM or SET) is not drawn.
    std::string KeepClearTag = "HudControl";

    void awake() override;
    void update() override;
    void onGui() override;

    void DrawNavEnemy();
    void DrawTargetLockon(const Transform& aimtarget, int type);

protected:
    void drawCrosshair(const Texture* tex, const Vec2& offset);

private:
    std::vector<SceneObject*> nearScratch_;  // the markers in range, from the scene's grid
    std::vector<GuiRect> controls_;          // KeepClearTag's boxes, gathered for each GUI pass
};

class ModernIndicator : public Indicator {
public:
    std::shared_ptr<Texture> HlineTexture;
    std::shared_ptr<Texture> HlineStepTexture;  // tiled vertically

    void onGui() override;
    // The cockpit's speed read-out: "SPD 100", whole units a second (a bare "100.2371" read as debug output).
    static std::string speedText(float unitsPerSecond);
};

void registerIndicatorComponents();

}  // namespace kestrel

KESTREL_ENUM_NAMES(kestrel::NavMode, {"Third", kestrel::NavMode::Third}, {"Cockpit", kestrel::NavMode::Cockpit},
                   {"None", kestrel::NavMode::None});
