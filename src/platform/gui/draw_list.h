#pragma once
// Drawing into Dear ImGui's draw lists for the UI, the GUI and overlays. Points are
// screen pixels with the origin top-left, y down, which is also how the renderer
// runs ImGui (DisplaySize in pixels). Every call is a no-op outside an ImGui frame,
// so layout and recording work with no window.
#include "platform/core/math.h"
#include "platform/gui/text_anchor.h"

#include <glm/mat3x3.hpp>

#include <string_view>
#include <vector>

namespace kestrel {
class Texture;
}

namespace kestrel::draw {

enum class Layer { Background, Foreground };

bool active();
// Someone will see this frame's draw lists: there is no renderer (a test's own ImGui
// frame) or the renderer rasterises this frame. Drawing code that only fills the
// lists skips its work otherwise (a headless run with nobody looking).
bool seen();
// A triangle fan around pts[0]. `texture` null: a flat colour.
void fan(const Vec2* pts, const Vec2* uvs, int n, void* texture, Color c, Layer layer);
// A picture on a quad (pts and uvs corner by corner round it). On a parallelogram with
// a rectangle of the picture only its visible areas are drawn (Texture::visibleAreas): the
// same pixels, without the transparent ones. Anything else is drawn as fan() draws it.
void picture(const Vec2* pts, const Vec2* uvs, const Texture& texture, Color c, Layer layer);
// Text placed in the rectangle (topLeft, size) by `anchor`, broken at spaces to
// the rectangle's width when `wrap`; `xform` (2D affine, pixels) is applied to the
// glyphs afterwards when given.
void text(Vec2 topLeft, Vec2 size, std::string_view s, float pixelSize, TextAnchor anchor, Color c, Layer layer,
          const glm::mat3* xform, bool wrap = true);
// The lines a text is drawn in: split at '\n', and at spaces to fit `wrapWidth`
// pixels when it is > 0 and a font is built.
std::vector<std::string_view> wrapLines(std::string_view s, float pixelSize, float wrapWidth);
// Size of a text in pixels at `pixelSize` (an estimate when no font is built).
Vec2 textSize(std::string_view s, float pixelSize);
// A ring of `segments` dots turning with `phase` (0..1), centred at `c`.
void spinner(Vec2 c, float radius, float phase, Color color, Layer layer);

}  // namespace kestrel::draw
