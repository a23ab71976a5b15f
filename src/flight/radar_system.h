#pragma once
// A square radar in a screen corner: a background, a blip per tagged object in
// range around the player at the centre (drawn over the background), a compass
// rose and the range at the ring, drawn with the immediate-mode GUI (pixels,
// origin top-left, y down). World +z is up on the radar and +x right; height is
// ignored. Objects are found by tag every GUI pass, so enemies spawned during play
// show at once; the player's own jet and what it carries never show. Missiles homing
// on the player (its MissileWarning's threats) show over everything as their own,
// larger blip.

#include "platform/core/core.h"
#include "platform/core/enum_names.h"
#include "platform/gui/gui.h"  // GuiRect

#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class Texture;

enum class Alignment : int { None = 0, LeftTop = 1, RightTop = 2, LeftBot = 3, RightBot = 4, MiddleTop = 5, MiddleBot = 6 };

class RadarSystem : public Component {
public:
    float Size = 400;       // side of the square, pixels
    float Distance = 100;   // range in world units before scaling
    float Alpha = 0.5f;
    std::vector<std::shared_ptr<Texture>> Navtexture;  // blip of EnemyTag[i]
    std::vector<std::string> EnemyTag;
    std::shared_ptr<Texture> NavCompass;
    std::shared_ptr<Texture> NavBG;
    Vec2 PositionOffset{0, 0};  // pixels, added to the anchor
    float Scale = 1;            // world units per radar pixel; 0 or less becomes 1
    Alignment PositionAlignment = Alignment::None;
    bool MapRotation = false;   // turn the blips with the radar object's heading
    Ref<SceneObject> Player;    // centre of the radar; empty: this object
    bool Show = true;
    Color ColorMult = Color::white();  // tint; its alpha is not used (Alpha is)
    // Side of a blip in pixels; 0: the blip texture's size over the larger of Scale and 1
    // (a 12-pixel picture at Scale 3 was a 4-pixel speck).
    float BlipSize = 0;
    bool ShowRange = false;  // write the range (Distance x Scale, in metres) at the ring
    std::shared_ptr<Texture> MissileTexture;  // blip of a missile homing on the player; none: not shown
    float MissileBlipScale = 2.0f;            // its size over an enemy's blip
    // With a size, Size, PositionOffset and BlipSize are in pixels of this screen size and
    // scale with the screen as the retained UI does (so the radar keeps clear of the scaled
    // buttons beside it); (0, 0): plain pixels.
    Vec2 ReferenceResolution{0, 0};

    // "800 m".
    std::string rangeText() const;

    void update() override;
    void onGui() override;

    // The GUI point of a world position.
    Vec2 ConvertToNavPosition(const Vec3& pos) const;
    void DrawNav(const std::vector<SceneObject*>& enemylists, const Texture* navtexture, float sizeScale = 1);

    // Top-left corner of the radar on screen, as of the last anchor step.
    Vec2 topLeft() const { return inposition; }
    // The ring's square and the range under it, as last drawn (GUI pixels, y down).
    GuiRect drawnBox() const;
    // The anchor step (every frame).
    void anchor();

private:
    Vec2 inposition{0, 0};
    bool warnedMissing = false;
    float fit_ = 1;  // ReferenceResolution's scale, as of the last anchor step
    std::vector<SceneObject*> nearScratch_;  // the blips in range, from the scene's grid
};

void registerRadarComponents();

}  // namespace kestrel

KESTREL_ENUM_NAMES(kestrel::Alignment, {"None", kestrel::Alignment::None}, {"LeftTop", kestrel::Alignment::LeftTop},
                   {"RightTop", kestrel::Alignment::RightTop}, {"LeftBot", kestrel::Alignment::LeftBot},
                   {"RightBot", kestrel::Alignment::RightBot}, {"MiddleTop", kestrel::Alignment::MiddleTop},
                   {"MiddleBot", kestrel::Alignment::MiddleBot});
