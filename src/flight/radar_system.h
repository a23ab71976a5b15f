#pragma once
// A square radar in a screen corner: a blip per tagged object in range around
// the player at the centre, a background and a compass rose, drawn with the
// immediate-mode GUI (pixels, origin top-left, y down). World +z is up on the
// radar and +x right; height is ignored. Objects are found by tag every GUI
// pass, so enemies spawned during play show at once.

#include "content/enum_names.h"
#include "platform/core/core.h"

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

    void update() override;
    void onGui() override;

    // The GUI point of a world position.
    Vec2 ConvertToNavPosition(const Vec3& pos) const;
    void DrawNav(const std::vector<SceneObject*>& enemylists, const Texture* navtexture);

    // Top-left corner of the radar on screen, as of the last anchor step.
    Vec2 topLeft() const { return inposition; }
    // The anchor step (every frame).
    void anchor();

private:
    Vec2 inposition{0, 0};
    bool warnedMissing = false;
};

void registerRadarComponents();

}  // namespace kestrel

KESTREL_ENUM_NAMES(kestrel::Alignment, {"None", kestrel::Alignment::None}, {"LeftTop", kestrel::Alignment::LeftTop},
                   {"RightTop", kestrel::Alignment::RightTop}, {"LeftBot", kestrel::Alignment::LeftBot},
                   {"RightBot", kestrel::Alignment::RightBot}, {"MiddleTop", kestrel::Alignment::MiddleTop},
                   {"MiddleBot", kestrel::Alignment::MiddleBot});
