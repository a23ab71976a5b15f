/*
 * Records GUI calls as commands and plays them back through the draw list at the end of the pass.
 * A drawing call copies the current colour and matrix into a command and appends it to one shared
 * state; drawCommands() walks the list in order, so later calls lie on top of earlier ones. ImGui
 * is not touched while recording, so the commands can be read with no window. beginFrame() empties
 * the list and endFrame() copies it, so the copy stays readable until the next endFrame().
 */
#include "platform/gui/gui.h"

#include "platform/core/assets.h"
#include "platform/gui/draw_list.h"
#include "platform/render/texture.h"

#include <cmath>

namespace kestrel {

namespace {
struct GuiState {
    Color color = Color::white();
    glm::mat3 matrix{1.0f};
    GuiStyle label;
    std::vector<GuiCommand> commands, last;
    // Count of open hideHud() calls. beginFrame() and resetState() leave it alone, so a hide lasts
    // across frames.
    int hidden = 0;
};
GuiState& gs() {
    static GuiState s;
    return s;
}

// The corners go through the matrix now, so a matrix set later in the frame does not move what is
// already recorded.
GuiCommand make(GuiCommand::Kind k, const GuiRect& r) {
    GuiCommand c;
    c.kind = k;
    c.rect = r;
    c.color = gs().color;
    c.matrix = gs().matrix;
    c.corners = {GUI::apply({r.x, r.y}), GUI::apply({r.x + r.width, r.y}),
                 GUI::apply({r.x + r.width, r.y + r.height}), GUI::apply({r.x, r.y + r.height})};
    return c;
}

void drawTextureCommand(const GuiCommand& c) {
    if (!c.texture) return;
    void* id = c.texture->imguiId();
    if (!id) return;  // no GL context: recorded, not shown
    const GuiRect& uv = c.texCoords;
    // Whole tiles of the picture, so coordinates past 1 repeat it as they would on
    // a wrapping texture; at most 64 x 64 tiles to bound the cost.
    float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    // An empty range would make pieces() divide by zero.
    if (uv.width == 0 || uv.height == 0) return;
    // Counts the unit cells a range touches, in either direction: 0.25..2.5 gives 3 - 0 = 3, and
    // 1..0 gives 1.
    auto tilesOf = [](float a, float b) { return std::min(64, std::max(1, int(std::ceil(std::max(a, b)) - std::floor(std::min(a, b))))); };
    int tu = tilesOf(u0, u1), tv = tilesOf(v0, v1);
    auto at = [&](float s, float t) {  // s, t in 0..1 over the rectangle (t from the top)
        Vec2 top = c.corners[0] + (c.corners[1] - c.corners[0]) * s;
        Vec2 bottom = c.corners[3] + (c.corners[2] - c.corners[3]) * s;
        return top + (bottom - top) * t;
    };
    // Map a texture coordinate range piece to rectangle fractions and wrapped uvs.
    auto pieces = [](float a, float b, int n) {
        // Cuts the range at whole numbers. For a = 0.5, b = 2 the pieces are 0.5..1 (fractions
        // 0..1/3, wrapped 0.5..1) and 1..2 (fractions 1/3..1, wrapped 0..1). A reversed range
        // yields falling fractions, which mirrors the picture.
        std::vector<std::array<float, 4>> out;  // f0, f1, w0, w1
        float lo = std::min(a, b), hi = std::max(a, b);
        float start = lo;
        for (int i = 0; i < n && start < hi; ++i) {
            float end = std::min(hi, std::floor(start) + 1);
            // Taken from the start, not the end, so a piece ending on a whole number wraps to 1
            // and not to 0.
            float base = std::floor(start);
            float f0 = (start - a) / (b - a), f1 = (end - a) / (b - a);
            out.push_back({f0, f1, start - base, end - base});
            start = end;
        }
        return out;
    };
    for (auto& pu : pieces(u0, u1, tu))
        for (auto& pv : pieces(v0, v1, tv)) {
            // GUI texture coordinates are bottom-up; the picture's rows are top-down.
            float t0 = 1 - pv[0], t1 = 1 - pv[1];  // fraction from the top of the rect
            // Corners run bottom-left, bottom-right, top-right, top-left, because pv counts from
            // the bottom; the uvs below must keep the same order.
            Vec2 pts[4] = {at(pu[0], t0), at(pu[1], t0), at(pu[1], t1), at(pu[0], t1)};
            Vec2 uvs[4] = {{pu[2], 1 - pv[2]}, {pu[3], 1 - pv[2]}, {pu[3], 1 - pv[3]}, {pu[2], 1 - pv[3]}};
            draw::picture(pts, uvs, *c.texture, c.color, draw::Layer::Background);
        }
}
}  // namespace

void GUI::DrawTexture(const GuiRect& r, const Texture* t) { DrawTextureWithTexCoords(r, t, {0, 0, 1, 1}); }

void GUI::DrawTextureWithTexCoords(const GuiRect& r, const Texture* t, const GuiRect& uv) {
    GuiCommand c = make(GuiCommand::DrawTexture, r);
    c.texture = t;
    // The name is copied because lastFrameCommands() outlives the frame the texture pointer is
    // valid for.
    c.textureName = t ? Assets::nameOf(t) : std::string();
    c.texCoords = uv;
    gs().commands.push_back(std::move(c));
}

void GUI::Label(const GuiRect& r, std::string_view text) { Label(r, text, gs().label); }

void GUI::Label(const GuiRect& r, std::string_view text, const GuiStyle& style) {
    GuiCommand c = make(GuiCommand::Label, r);
    c.text = std::string(text);
    c.style = style;
    gs().commands.push_back(std::move(c));
}

Color GUI::color() { return gs().color; }
void GUI::setColor(Color c) { gs().color = c; }
GuiStyle& GUI::labelStyle() { return gs().label; }
glm::mat3 GUI::matrix() { return gs().matrix; }
void GUI::setMatrix(const glm::mat3& m) { gs().matrix = m; }

void GUI::RotateAroundPivot(float degrees, Vec2 pivot) {
    float a = degrees * math::kDeg2Rad, c = std::cos(a), s = std::sin(a);
    // Column-major: translate(p) * rotate * translate(-p), applied after the current matrix.
    glm::mat3 toOrigin(1.0f), back(1.0f), rot(1.0f);
    toOrigin[2] = {-pivot.x, -pivot.y, 1};
    back[2] = {pivot.x, pivot.y, 1};
    rot[0] = {c, s, 0};
    rot[1] = {-s, c, 0};
    // Multiplied from the left, so the pivot is a point on screen, after the current matrix.
    gs().matrix = back * rot * toOrigin * gs().matrix;
}

Vec2 GUI::apply(Vec2 p) {
    glm::vec3 q = gs().matrix * glm::vec3(p.x, p.y, 1);
    return {q.x, q.y};
}

const std::vector<GuiCommand>& GUI::commands() { return gs().commands; }
const std::vector<GuiCommand>& GUI::lastFrameCommands() { return gs().last; }

void GUI::beginFrame() {
    gs().commands.clear();
    resetState();
}

void GUI::resetState() {
    GuiState& s = gs();
    s.color = Color::white();
    s.matrix = glm::mat3(1.0f);
    s.label = GuiStyle{};
}

void GUI::hideHud() { ++gs().hidden; }
void GUI::showHud() {
    // A surplus showHud() must not cancel a later hideHud().
    if (gs().hidden > 0) --gs().hidden;
}
bool GUI::hudHidden() { return gs().hidden > 0; }

void GUI::drawCommands() {
    if (!draw::active() || !draw::seen() || hudHidden()) return;
    for (const GuiCommand& c : gs().commands) {
        if (c.kind == GuiCommand::DrawTexture) {
            drawTextureCommand(c);
        } else {
            Color tc{c.style.textColor.r * c.color.r, c.style.textColor.g * c.color.g,
                     c.style.textColor.b * c.color.b, c.style.textColor.a * c.color.a};
            // The rectangle goes in untransformed, since text() applies the matrix to the glyphs;
            // passing c.corners would apply it twice.
            draw::text({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height}, c.text, c.style.fontSize,
                       c.style.alignment, tc, draw::Layer::Background, &c.matrix, c.style.wordWrap);
        }
    }
}

void GUI::endFrame() { gs().last = gs().commands; }

}  // namespace kestrel
