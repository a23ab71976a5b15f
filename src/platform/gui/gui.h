#pragma once
// The immediate-mode GUI: components draw in their onGui hook; every call is
// recorded as a command of this frame (tests and the screenshot check read them)
// and the commands are drawn at the end of the GUI pass.
//
// Coordinates are screen pixels, origin top-left, y down. The GUI matrix is a 2D
// affine transform applied to every rectangle's corners; RotateAroundPivot turns
// it about a point (positive degrees turn clockwise on screen). Colour, matrix and
// label style start each frame as white, identity and the default label.
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/gui/text_anchor.h"

#include <glm/mat3x3.hpp>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class Texture;

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    float fontSize = 13;  // pixels
    Color textColor = Color::white();
    bool wordWrap = true;  // break at spaces to the rectangle's width
};

struct GuiCommand {
    enum Kind { DrawTexture, Label } kind = DrawTexture;
    GuiRect rect;                       // as given, before the matrix
    std::array<Vec2, 4> corners{};      // top-left, top-right, bottom-right, bottom-left after the matrix
    std::string textureName;            // the asset name ("" for an unnamed texture)
    const Texture* texture = nullptr;   // valid for this frame only
    GuiRect texCoords{0, 0, 1, 1};      // x, y from the bottom-left of the picture, as given
    std::string text;
    GuiStyle style;
    Color color = Color::white();       // GUI colour at the time of the call
    glm::mat3 matrix{1.0f};
};

class GUI {
public:
    static void DrawTexture(const GuiRect& r, const Texture* t);
    static void DrawTexture(const GuiRect& r, const std::shared_ptr<Texture>& t) { DrawTexture(r, t.get()); }
    // texCoords in units of the picture, origin bottom-left; values past 1 repeat
    // the picture (it is drawn in tiles), so a ladder can scroll.
    static void DrawTextureWithTexCoords(const GuiRect& r, const Texture* t, const GuiRect& texCoords);
    static void DrawTextureWithTexCoords(const GuiRect& r, const std::shared_ptr<Texture>& t, const GuiRect& uv) {
        DrawTextureWithTexCoords(r, t.get(), uv);
    }
    static void Label(const GuiRect& r, std::string_view text);
    static void Label(const GuiRect& r, std::string_view text, const GuiStyle& style);

    static Color color();
    static void setColor(Color c);
    // The default skin's label style, changeable for the rest of the frame.
    static GuiStyle& labelStyle();

    static glm::mat3 matrix();
    static void setMatrix(const glm::mat3& m);
    static void RotateAroundPivot(float degrees, Vec2 pivot);
    // A point through the current matrix.
    static Vec2 apply(Vec2 p);

    static const std::vector<GuiCommand>& commands();
    // The commands of the last finished frame (what is on screen).
    static const std::vector<GuiCommand>& lastFrameCommands();

    // The one switch of the flight HUD (crosshair, target markers, lock frames, radar,
    // minimap, cockpit HUD). While any panel covers the game (briefing, pause, settings,
    // exit, result panels, notices, the control layout: each carries a HidesGameGui), the
    // HUD draws nothing: every HUD onGui begins with `if (GUI::hudHidden()) return;`, so
    // no HUD command is recorded, and whatever else was recorded is not drawn either.
    // Calls nest: each hideHud() wants one showHud().
    static void hideHud();
    static void showHud();
    static bool hudHidden();

    // The GUI pass; GuiSystem calls these.
    static void beginFrame();
    // Colour, matrix and label style back to their defaults.
    static void resetState();
    static void drawCommands();
    static void endFrame();
};

// Brackets the engine's onGui dispatch: resets state before, draws after.
class GuiSystem : public Subsystem {
public:
    // Each component's onGui starts with white, the identity matrix and the default
    // label style, whatever the one before it left.
    GuiSystem() { Scene::current().setGuiPrologue([] { GUI::resetState(); }); }
    ~GuiSystem() override {
        if (Engine* e = Engine::currentOrNull()) e->scene().setGuiPrologue({});
    }
    void beginGui() override { GUI::beginFrame(); }
    void endGui() override {
        GUI::drawCommands();
        GUI::endFrame();
    }
};

}  // namespace kestrel
