#pragma once
// Drawing into Dear ImGui's draw lists for the UI, the GUI and overlays. Points are
// screen pixels with the origin top-left, y down; they are turned into ImGui's
// coordinates (points, not pixels, on a high-density display) here. Every call is
// a no-op outside an ImGui frame, so layout and recording work with no window.
#include "platform/core/math.h"
#include "platform/gui/text_anchor.h"

#include <glm/mat3x3.hpp>

#include <string_view>

namespace kestrel::draw {

enum class Layer { Background, Foreground };

bool active();
// A triangle fan around pts[0]. `texture` null: a flat colour.
void fan(const Vec2* pts, const Vec2* uvs, int n, void* texture, Color c, Layer layer);
// Text placed in the rectangle (topLeft, size) by `anchor`; `xform` (2D affine,
// pixels) is applied to the glyphs afterwards when given.
void text(Vec2 topLeft, Vec2 size, std::string_view s, float pixelSize, TextAnchor anchor, Color c, Layer layer,
          const glm::mat3* xform);
// Size of a text in pixels at `pixelSize` (an estimate when no font is built).
Vec2 textSize(std::string_view s, float pixelSize);
// A ring of `segments` dots turning with `phase` (0..1), centred at `c`.
void spinner(Vec2 c, float radius, float phase, Color color, Layer layer);

}  // namespace kestrel::draw
