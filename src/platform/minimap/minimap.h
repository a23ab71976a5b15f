#pragma once
// A small overhead map in a corner of the HUD: a marker per object that carries
// one of `Tags`, placed relative to the object tagged `CentreTag` (the player's
// jet) and turned with its heading, so up on the map is the jet's nose. The tags
// are the game's: its content names them (without a centre it centres on its own object).
// Markers follow their objects every GUI pass; RemoveMarker takes an object's
// marker away for good (a destroyed enemy or target during its last frames).
//
// Cost: one tag lookup per tag per GUI pass, linear in the tagged objects.

#include "platform/core/core.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrel {

struct MinimapBlip {
    Ref<SceneObject> object;
    Vec2 screen{0, 0};  // pixels, origin top-left
    Color color;
    bool edge = false;  // beyond Range: pinned to the rim
};

// How the minimap is drawn: a filled rectangle, in GUI pixels (origin top-left).
struct MinimapPainter {
    std::function<void(float x, float y, float w, float h, const Color&)> fill;
};

class Minimap : public Component {
public:
    std::vector<std::string> Tags;  // the tags shown, one colour each
    std::vector<Color> TagColors;    // by tag; white past the list's end
    std::string CentreTag;
    float Range = 1500;  // world units from the centre to the rim
    float Size = 180;    // pixels, the map's side
    float Margin = 16;   // pixels from the top-right corner
    float BlipSize = 6;  // pixels
    Color Background{0.05f, 0.1f, 0.12f, 0.6f};
    Color CentreColor{0.3f, 1, 0.4f, 1};

    // Removes the object's marker from every minimap of the scene.
    static void RemoveMarker(SceneObject& object);
    // The drawing functions; the GUI module installs them.
    static MinimapPainter& painter();

    bool hasMarker(const SceneObject& object) const;
    // The markers laid out by the last GUI pass.
    const std::vector<MinimapBlip>& blips() const { return blips_; }
    // Top-left corner of the map in GUI pixels.
    Vec2 origin() const;

    void awake() override;
    void onDestroy() override;
    void onGui() override;

    // Lays the markers out without drawing (the GUI pass does both).
    void layout();

private:
    std::unordered_set<uint64_t> removed_;  // slot ids of objects whose marker is gone
    std::vector<MinimapBlip> blips_;
};

void registerMinimapComponents();

}  // namespace kestrel
