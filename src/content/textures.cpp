/*
 * Paints the game's crosshairs, markers, radar, button and icon pictures in code. A painter
 * function stacks coloured layers on a Painter, each layer shaped by the signed-distance helpers,
 * and turns the pixels into a Texture. pictures() pairs those functions with names and sizes,
 * makers() wraps them for the shared batch in generated(), and registerGeneratedTextures() hands
 * the results to Sprite. startTextureGeneration() can start that batch early on a worker, while
 * paintTexturesOnUse() has to come before either of them to have an effect. The application icon
 * goes its own way and is returned as raw bytes.
 */
#include "content/textures.h"
#include "content/pending_assets.h"

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>

namespace kestrel {

namespace {

// A picture painted in layers: each gives, per pixel centre (pixels, y down), a
// signed distance to its shape; the one-pixel band around 0 is antialiased.
class Painter {
public:
    // Zeroed bytes mean a fully transparent picture, so whatever no layer covers stays
    // see-through.
    Painter(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0) {}

    // `dist` returns a signed distance in pixels (< 0 inside). A template, not a
    // std::function: it runs once per pixel per layer, some 2 million times at start.
    template <class Dist>
    void layer(Color c, const Dist& dist) {
        for (int j = 0; j < h_; ++j)
            for (int i = 0; i < w_; ++i) {
                // Sampling at pixel centres keeps shapes symmetric: in a 64-pixel picture a centre
                // of 32 falls on the border between pixels 31 and 32, and both sides get equal
                // coverage.
                float d = dist(i + 0.5f, j + 0.5f);
                // Coverage is 1 from half a pixel inside the edge and 0 from half a pixel outside;
                // d = 0.25 gives 0.25. This holds only while the distance is in pixels, so a
                // scaled shape must scale its distance too.
                float cov = math::clamp01(0.5f - d);  // one-pixel antialiased edge
                if (cov <= 0) continue;
                blend(i, j, c, cov);
            }
    }
    int w() const { return w_; }
    int h() const { return h_; }
    std::shared_ptr<Texture> texture() { return std::make_shared<Texture>(w_, h_, px_, true); }
    // Moves the pixels out without a copy, leaving the painter empty; callable only on an rvalue,
    // hence std::move(p).rgba() in appIcon.
    std::vector<uint8_t> rgba() && { return std::move(px_); }

private:
    // Source-over blending with straight alpha: the stored colour is not multiplied by its alpha.
    // Half-covered white on an empty pixel gives alpha 128 and colour 255, not a grey fringe.
    void blend(int i, int j, Color c, float cov) {
        uint8_t* p = &px_[(size_t(j) * w_ + i) * 4];
        float a = c.a * cov;
        float da = p[3] / 255.0f;
        float oa = a + da * (1 - a);
        auto mix = [&](int k, float src) {
            float dst = p[k] / 255.0f;
            // Dividing by the resulting alpha takes the weighting back out of the colour; with
            // zero alpha there is nothing to divide by, and the colour becomes 0.
            float v = oa > 0 ? (src * a + dst * da * (1 - a)) / oa : 0;
            p[k] = static_cast<uint8_t>(math::clamp01(v) * 255 + 0.5f);
        };
        mix(0, c.r);
        mix(1, c.g);
        mix(2, c.b);
        p[3] = static_cast<uint8_t>(math::clamp01(oa) * 255 + 0.5f);
    }
    int w_, h_;
    std::vector<uint8_t> px_;
};

// The helpers below return distances for Painter::layer: negative inside, 0 on the edge, positive
// outside. std::min of two gives their union, std::max their overlap.
float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// `half` is half the line's thickness: r = 14 with half = 1.2 covers radii 12.8 to 15.2.
float ring(float x, float y, float cx, float cy, float r, float half) {
    return std::fabs(std::hypot(x - cx, y - cy) - r) - half;
}
// Past a corner this is the larger of the two axis distances, not the true distance, which keeps
// the corners square.
float box(float x, float y, float x0, float y0, float x1, float y1) {
    float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
    return std::max(dx, dy);
}
// Distance to the box shrunk by r on each side, less r. The sides must be at least 2r long, or
// std::clamp gets its bounds reversed. Deep inside, the value stays at -r, so an outline made with
// fabs(...) - 1.5 remains clear in the middle when r is well above 1.5.
float roundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) - r;
}
// A line with round ends: t is the nearest point along it, held between 0 (a) and 1 (b). The two
// ends must differ, since the squared length is the divisor.
float segment(float x, float y, float ax, float ay, float bx, float by, float half) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - half;
}
// The corners must be distinct, as a zero-length edge has no normal to normalise.
float triangle(float x, float y, Vec2 a, Vec2 b, Vec2 c) {
    auto edge = [&](Vec2 p, Vec2 q) {
        Vec2 e = q - p, n = glm::normalize(Vec2{e.y, -e.x});
        return glm::dot(Vec2{x, y} - p, n);
    };
    // Winding either way: the distance outside is the largest edge distance.
    float d1 = std::max({edge(a, b), edge(b, c), edge(c, a)});
    // For one winding the edge distances are negative inside, for the other positive. The wrong
    // one of d1 and d2 is therefore positive inside, and the minimum picks the right one; outside
    // the triangle both are positive.
    float d2 = std::max({-edge(a, b), -edge(b, c), -edge(c, a)});
    return std::min(d1, d2);
}

const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0.2f, 0.15f, 1};
const Color kGreen{0.3f, 1, 0.35f, 1};

std::shared_ptr<Texture> crosshair() {
    Painter p(64, 64);
    p.layer(kWhite, [](float x, float y) { return ring(x, y, 32, 32, 14, 1.2f); });
    p.layer(kWhite, [](float x, float y) {
        // The arms stop short of the ring: the top one ends at y = 14 plus its 1.2 cap, while the
        // ring's outer edge is at 32 - 15.2 = 16.8.
        return std::min({segment(x, y, 32, 4, 32, 14, 1.2f), segment(x, y, 32, 50, 32, 60, 1.2f),
                         segment(x, y, 4, 32, 14, 32, 1.2f), segment(x, y, 50, 32, 60, 32, 1.2f)});
    });
    p.layer(kWhite, [](float x, float y) { return circle(x, y, 32, 32, 2); });
    return p.texture();
}

// The gun's lead mark: where to put the nose for the rounds to meet the target.
std::shared_ptr<Texture> leadPipper() {
    const Color amber{1, 0.85f, 0.2f, 1};
    Painter p(40, 40);
    p.layer(amber, [](float x, float y) { return ring(x, y, 20, 20, 14, 1.6f); });
    p.layer(amber, [](float x, float y) { return circle(x, y, 20, 20, 2.5f); });
    return p.texture();
}

std::shared_ptr<Texture> crosshairIn() {
    Painter p(128, 128);
    p.layer(kWhite, [](float x, float y) { return ring(x, y, 64, 64, 40, 1.0f); });
    p.layer(kWhite, [](float x, float y) {
        // The arms cross the ring and stop 12 pixels from the centre, leaving the space around the
        // dot clear.
        return std::min({segment(x, y, 64, 8, 64, 52, 1), segment(x, y, 64, 76, 64, 120, 1),
                         segment(x, y, 8, 64, 52, 64, 1), segment(x, y, 76, 64, 120, 64, 1)});
    });
    p.layer(kWhite, [](float x, float y) { return circle(x, y, 64, 64, 1.8f); });
    return p.texture();
}

// Four corner angles, with a diamond in the middle when filledCentre is set.
std::shared_ptr<Texture> brackets(Color c, bool filledCentre) {
    Painter p(64, 64);
    p.layer(c, [](float x, float y) {
        float d = 1e9f;
        for (float cx : {4.0f, 60.0f})
            for (float cy : {4.0f, 60.0f}) {
                // The signs turn both arms towards the middle: from the corner at x = 60 the
                // horizontal arm runs to 60 - 14 = 46.
                float sx = cx < 32 ? 1 : -1, sy = cy < 32 ? 1 : -1;
                d = std::min({d, segment(x, y, cx, cy, cx + 14 * sx, cy, 1.5f), segment(x, y, cx, cy, cx, cy + 14 * sy, 1.5f)});
            }
        return d;
    });
    if (filledCentre)
        p.layer(c, [](float x, float y) { return std::fabs(x - 32) + std::fabs(y - 32) - 10; });
    return p.texture();
}

std::shared_ptr<Texture> navMarker() {
    Painter p(32, 32);
    p.layer(kRed, [](float x, float y) {
        float d = std::fabs(x - 16) + std::fabs(y - 16) - 12;
        // Taking fabs turns the filled diamond into its outline. The sum of axis distances grows
        // by about 1.41 per pixel across a slanted side, so the line is about 2.1 pixels wide, not
        // 3.
        return std::fabs(d) - 1.5f;
    });
    return p.texture();
}

std::shared_ptr<Texture> targetIcon() {
    Painter p(48, 48);
    p.layer(Color{1, 0.8f, 0.2f, 1}, [](float x, float y) { return ring(x, y, 24, 24, 18, 2); });
    p.layer(Color{1, 0.8f, 0.2f, 1}, [](float x, float y) { return circle(x, y, 24, 24, 3); });
    return p.texture();
}

std::shared_ptr<Texture> arrow(Color c, int size) {
    Painter p(size, size);
    // The shape is given in units of a 64-pixel picture, pointing left. Coordinates are divided by
    // k and the distance multiplied back, or the soft edge would change width with size: at 40
    // pixels k is 0.625.
    const float k = size / 64.0f;
    p.layer(c, [k](float x, float y) { return triangle(x / k, y / k, {6, 32}, {34, 10}, {34, 54}) * k; });
    p.layer(c, [k](float x, float y) { return box(x / k, y / k, 32, 24, 58, 40) * k; });
    return p.texture();
}

std::shared_ptr<Texture> radarBg() {
    Painter p(256, 256);
    p.layer(Color{0.05f, 0.15f, 0.08f, 0.55f}, [](float x, float y) { return circle(x, y, 128, 128, 126); });
    for (float r : {42.0f, 84.0f, 125.0f})
        p.layer(Color{0.4f, 1, 0.5f, 0.6f}, [r](float x, float y) { return ring(x, y, 128, 128, r, 1); });
    p.layer(Color{0.4f, 1, 0.5f, 0.4f}, [](float x, float y) {
        // Both lines go in one layer because the colour is translucent: painted separately, their
        // crossing would build up to 1 - 0.6 * 0.6 = 0.64 alpha instead of 0.4.
        return std::min(segment(x, y, 128, 4, 128, 252, 0.7f), segment(x, y, 4, 128, 252, 128, 0.7f));
    });
    return p.texture();
}

std::shared_ptr<Texture> compass() {
    Painter p(256, 256);
    Color c{0.8f, 1, 0.85f, 0.9f};
    p.layer(c, [](float x, float y) { return ring(x, y, 128, 128, 120, 1.2f); });
    struct Tick {
        float ax, ay, bx, by;
    };
    // Worked out once here, since the layer below runs for each of the 65536 pixels.
    std::array<Tick, 36> ticks;
    for (int k = 0; k < 36; ++k) {
        // One tick per 10 degrees, clockwise from the top, with a longer one each quarter turn.
        // For k = 9 the sine is 1 and the cosine 0, so the tick runs from (248, 128) in to (232,
        // 128).
        const float a = k * 10 * math::kDeg2Rad, len = k % 9 == 0 ? 16 : 7;
        const float sx = std::sin(a), cy = -std::cos(a);
        ticks[k] = {128 + sx * 120, 128 + cy * 120, 128 + sx * (120 - len), 128 + cy * (120 - len)};
    }
    p.layer(c, [&ticks](float x, float y) {
        // The ticks lie between radius 104 and 120: pixels well off that band are out.
        const float r = std::hypot(x - 128, y - 128);
        // The margin leaves room for the ticks' half width and soft edge, which reach from about
        // 102.5 to 121.5; a wider tick needs wider limits.
        if (r < 100 || r > 124) return 1e9f;
        float d = 1e9f;
        for (const Tick& t : ticks) d = std::min(d, segment(x, y, t.ax, t.ay, t.bx, t.by, 1));
        return d;
    });
    p.layer(kRed, [](float x, float y) { return triangle(x, y, {128, 2}, {120, 18}, {136, 18}); });
    return p.texture();
}

std::shared_ptr<Texture> dot(Color c, int size, bool square) {
    Painter p(size, size);
    // The one-pixel margin keeps the circle's soft edge inside the picture: at size 12 the radius
    // is 5 and the edge fades out at 5.5 of the 6 available.
    float h = size * 0.5f;
    p.layer(c, [=](float x, float y) { return square ? box(x, y, 1, 1, size - 1.0f, size - 1.0f) : circle(x, y, h, h, h - 1); });
    return p.texture();
}

// An incoming missile on the radar: a white ring round a red diamond, apart from the round
// enemy blips at a glance.
std::shared_ptr<Texture> missileBlip() {
    Painter p(20, 20);
    p.layer(kWhite, [](float x, float y) { return ring(x, y, 10, 10, 8.5f, 1.2f); });
    p.layer(kRed, [](float x, float y) { return std::fabs(x - 10) + std::fabs(y - 10) - 5.5f; });
    return p.texture();
}

std::shared_ptr<Texture> hline() {
    Painter p(512, 16);
    p.layer(kWhite, [](float x, float y) {
        // Two bars with a 112-pixel gap centred on x = 256, each with a short tick pointing down
        // at its inner end.
        return std::min({segment(x, y, 8, 8, 200, 8, 1.5f), segment(x, y, 312, 8, 504, 8, 1.5f),
                         segment(x, y, 200, 8, 200, 15, 1.5f), segment(x, y, 312, 8, 312, 15, 1.5f)});
    });
    return p.texture();
}

std::shared_ptr<Texture> hlineStep() {
    // One rung per tile; tiling the picture draws the ladder.
    Painter p(64, 80);
    // The rung sits at half the tile's height, so repeated tiles put rungs 80 pixels apart.
    p.layer(kWhite, [](float x, float y) { return std::min(segment(x, y, 4, 40, 24, 40, 1.2f), segment(x, y, 40, 40, 60, 40, 1.2f)); });
    return p.texture();
}

std::shared_ptr<Texture> button() {
    Painter p(256, 96);
    p.layer(Color{0.85f, 0.88f, 0.92f, 1}, [](float x, float y) { return roundBox(x, y, 2, 2, 254, 94, 18); });
    p.layer(Color{0.35f, 0.4f, 0.5f, 1}, [](float x, float y) { return std::fabs(roundBox(x, y, 2, 2, 254, 94, 18)) - 1.5f; });
    return p.texture();
}

std::shared_ptr<Texture> panelFrame() {
    Painter p(256, 256);
    p.layer(Color{0.08f, 0.1f, 0.14f, 0.85f}, [](float x, float y) { return roundBox(x, y, 2, 2, 254, 254, 16); });
    // The outline is inset by one pixel and its radius is one less, so its corners share their
    // centres with the fill's: 3 + 15 = 2 + 16.
    p.layer(Color{0.7f, 0.8f, 1, 1}, [](float x, float y) { return std::fabs(roundBox(x, y, 3, 3, 253, 253, 15)) - 1.5f; });
    return p.texture();
}

std::shared_ptr<Texture> lockIcon() {
    Painter p(64, 64);
    Color c{0.95f, 0.8f, 0.3f, 1};
    p.layer(c, [](float x, float y) { return roundBox(x, y, 12, 28, 52, 58, 4); });
    p.layer(c, [](float x, float y) {
        float d = ring(x, y, 32, 28, 13, 3);
        // Below the ring's centre line the large distance removes the lower half, leaving an arch
        // whose ends meet the body's top at y = 28.
        return y > 28 ? std::max(d, 1e3f) : d;
    });
    p.layer(Color{0.2f, 0.15f, 0.05f, 1}, [](float x, float y) { return circle(x, y, 32, 42, 4); });
    return p.texture();
}

std::shared_ptr<Texture> stickBase() {
    Painter p(128, 128);
    p.layer(Color{1, 1, 1, 0.18f}, [](float x, float y) { return circle(x, y, 64, 64, 62); });
    // The ring's outer edge, 60 + 2, coincides with the disc's radius of 62.
    p.layer(Color{1, 1, 1, 0.7f}, [](float x, float y) { return ring(x, y, 64, 64, 60, 2); });
    return p.texture();
}

std::shared_ptr<Texture> stickKnob() {
    Painter p(64, 64);
    p.layer(Color{1, 1, 1, 0.75f}, [](float x, float y) { return circle(x, y, 32, 32, 30); });
    p.layer(Color{0.3f, 0.3f, 0.35f, 0.8f}, [](float x, float y) { return ring(x, y, 32, 32, 29, 1.5f); });
    return p.texture();
}

std::shared_ptr<Texture> fireButton() {
    Painter p(128, 128);
    p.layer(Color{0.85f, 0.15f, 0.1f, 0.75f}, [](float x, float y) { return circle(x, y, 64, 64, 62); });
    // The ring only: the button's "FIRE" label sits in its middle.
    p.layer(Color{1, 0.9f, 0.85f, 0.9f}, [](float x, float y) { return ring(x, y, 64, 64, 44, 3); });
    return p.texture();
}

// The application's icon: a jet seen from above climbing out of a target ring, on a dusk-blue
// rounded square. Drawn at any size from the same shapes (in units of a 64-pixel picture).
std::vector<uint8_t> appIcon(int size) {
    Painter p(size, size);
    const float u = size / 64.0f;
    // Scales a point from 64-pixel units to real pixels; the layers scale lengths and line widths
    // by u as well, so distances are in pixels.
    auto at = [u](float x, float y) { return Vec2{x * u, y * u}; };
    // Background: a rounded square, lighter towards the top in three bands.
    p.layer(Color{0.07f, 0.14f, 0.30f, 1}, [u](float x, float y) { return roundBox(x, y, 2 * u, 2 * u, 62 * u, 62 * u, 12 * u); });
    // The maximum keeps the part of the rounded square above y = 40u. The next band stops at 20u
    // and is painted over this one, so the bands must go from tallest to shortest.
    p.layer(Color{0.12f, 0.25f, 0.48f, 1}, [u](float x, float y) {
        return std::max(roundBox(x, y, 2 * u, 2 * u, 62 * u, 62 * u, 12 * u), y - 40 * u);
    });
    p.layer(Color{0.20f, 0.38f, 0.64f, 1}, [u](float x, float y) {
        return std::max(roundBox(x, y, 2 * u, 2 * u, 62 * u, 62 * u, 12 * u), y - 20 * u);
    });
    // The lower limit keeps the ring visible in small icons: at size 16, 2.2u is 0.55, so 1 is
    // used and the ring is 1.2 pixels thick.
    const float half = std::max(1.0f, 2.2f * u);
    p.layer(Color{1, 0.35f, 0.2f, 0.95f}, [u, half](float x, float y) { return ring(x, y, 32 * u, 36 * u, 21 * u, half * 0.6f); });
    // The jet: delta wings, tailplanes, fuselage, canopy.
    const Color body{0.93f, 0.95f, 0.98f, 1};
    p.layer(body, [&](float x, float y) { return triangle(x, y, at(32, 14), at(10, 44), at(54, 44)); });
    p.layer(body, [&](float x, float y) { return triangle(x, y, at(32, 40), at(21, 54), at(43, 54)); });
    p.layer(body, [u](float x, float y) { return segment(x, y, 32 * u, 8 * u, 32 * u, 54 * u, 3.6f * u); });
    p.layer(Color{0.15f, 0.2f, 0.3f, 1}, [u](float x, float y) { return segment(x, y, 32 * u, 17 * u, 32 * u, 24 * u, 1.6f * u); });
    return std::move(p).rgba();
}

// 64 bytes are 4 x 4 pixels of four channels, all at full value.
std::shared_ptr<Texture> white() { return std::make_shared<Texture>(4, 4, std::vector<uint8_t>(64, 255), false); }

using Maker = GeneratedAssets<Texture>::Maker;

// Each picture with its size (a run that draws nothing makes the picture of that size
// without painting it; textures_test checks each paints at the size given here).
struct Picture {
    const char* name;
    int width, height;  // 0: painted at once whatever the run (it is tiny)
    std::function<std::shared_ptr<Texture>()> paint;
};

// The size here must equal the one the painter function uses, because a deferred texture is given
// it before anything is painted. For arrow() and dot() that means changing the argument too. The
// first name also matters: start() looks up that one alone to decide whether the set is already in
// place.
std::vector<Picture> pictures() {
    return {
        {"crosshair", 64, 64, crosshair},
        {"crosshair_in", 128, 128, crosshairIn},
        {"lead_pipper", 40, 40, leadPipper},
        {"lock_frame", 64, 64, [] { return brackets(kGreen, false); }},
        {"lock_frame_locked", 64, 64, [] { return brackets(kRed, true); }},
        {"nav_marker", 32, 32, navMarker},
        {"target_icon", 48, 48, targetIcon},
        {"arrow", 64, 64, [] { return arrow(Color{1, 0.8f, 0.2f, 1}, 64); }},
        // An enemy off the screen: red, smaller than the mission's arrow.
        {"arrow_enemy", 40, 40, [] { return arrow(Color{1, 0.25f, 0.2f, 1}, 40); }},
        {"radar_bg", 256, 256, radarBg},
        {"compass", 256, 256, compass},
        {"blip_enemy", 12, 12, [] { return dot(kRed, 12, false); }},
        {"blip_target", 12, 12, [] { return dot(Color{1, 0.6f, 0.1f, 1}, 12, true); }},
        {"blip_player", 12, 12, [] { return dot(kGreen, 12, false); }},
        {"blip_missile", 20, 20, missileBlip},
        {"hline", 512, 16, hline},
        {"hline_step", 64, 80, hlineStep},
        {"button", 256, 96, button},
        {"panel_frame", 256, 256, panelFrame},
        {"lock_icon", 64, 64, lockIcon},
        {"stick_base", 128, 128, stickBase},
        {"stick_knob", 64, 64, stickKnob},
        {"fire_button", 128, 128, fireButton},
        {"white", 0, 0, white},
    };
}

bool g_madeOnUse = false;

// Each picture can paint itself again, so its pixels need not stay in memory once
// they are on the GPU (about 1.2 MB for the set). Made on use, it is painted only
// when its pixels are first wanted.
std::vector<Maker> makers() {
    std::vector<Maker> list;
    for (Picture& p : pictures()) {
        // The lambdas copy what they need from p, because they run after this loop's temporary
        // list is gone, possibly on the worker thread.
        if (g_madeOnUse && p.width > 0)
            list.emplace_back(p.name, [w = p.width, h = p.height, paint = p.paint] {
                return Texture::deferred(w, h, true, paint);
            });
        else
            list.emplace_back(p.name, [paint = p.paint] {
                std::shared_ptr<Texture> t = paint();
                t->setSource(paint);
                return t;
            });
    }
    return list;
}

// Built on the first call, so starting and registering share one batch and one list of names.
GeneratedAssets<Texture>& generated() {
    static GeneratedAssets<Texture> g(makers());
    return g;
}

}  // namespace

void startTextureGeneration() { generated().start(); }

// The flag is read while makers() builds the list, on the first call of generated(); changing it
// later leaves that list as it is.
void paintTexturesOnUse(bool onUse) { g_madeOnUse = onUse; }

std::vector<std::pair<std::string, std::pair<int, int>>> textureSizes() {
    std::vector<std::pair<std::string, std::pair<int, int>>> out;
    // Pictures listed with width 0 are left out, as they have no declared size to compare.
    for (const Picture& p : pictures())
        if (p.width > 0) out.push_back({p.name, {p.width, p.height}});
    return out;
}

// Returns size * size * 4 bytes, RGBA from the top row down, with straight alpha.
std::vector<uint8_t> paintAppIcon(int size) { return appIcon(size); }

// Returns the whole list of names, including those already in place; when none is missing, nothing
// is painted.
std::vector<std::string> registerGeneratedTextures() {
    return generated().registerAll(
        [](const std::string& name, std::shared_ptr<Texture> t) { Sprite::putWhole(name, std::move(t)); });
}

}  // namespace kestrel
