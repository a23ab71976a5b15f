/*
 * Builds the game's models and ground from code: solids assembled in a MeshBuilder, and three
 * worlds of land made from seeded noise. Raw noise height is flattened around the airport, sampled
 * into a HeightField, and that one field feeds the drawn triangles, the point and rectangle height
 * queries and the ground grid handed to the mesh, so they agree. Each world's field is filled
 * once, under its own once_flag, and is then read by reference for the rest of the run. The mesh
 * list can be started early through startMeshGeneration; registerMeshes takes the result and puts
 * it into Assets. The terrain meshes in that list are deferred, so their fields may be filled much
 * later and on another thread.
 */
#include "content/meshes.h"
#include "content/pending_assets.h"

#include "platform/app/program_cache.h"
#include "platform/core/assets.h"
#include "platform/render/mesh_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace kestrel {

namespace {

// Deterministic noise of its own: meshes must not draw from the game's Random,
// or making a model would change every seeded run.
uint32_t hash2(int x, int z, uint32_t seed) {
    // The casts to unsigned come before the multiplications, so negative cells and large products
    // wrap modulo 2^32; in signed int the overflow would be undefined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// The low 24 bits fit a float exactly, so the result covers 0 to 1 with both ends included.
float hash01(int x, int z, uint32_t seed) { return (hash2(x, z, seed) & 0xffffff) / float(0xffffff); }

// Has slope 0 at t = 0 and t = 1, so neighbouring noise cells join without a crease. It does not
// clamp: t must already be in [0, 1]. For example 0.25 gives 0.0625 * 2.5 = 0.156.
float smooth(float t) { return t * t * (3 - 2 * t); }

float valueNoise(float x, float z, uint32_t seed) {
    // floor, not a plain cast: x = -0.3 must fall in cell -1 with fraction 0.7. Truncation would
    // give cell 0 and fraction -0.3, outside the range smooth takes, and a seam along the axes.
    const int ix = static_cast<int>(std::floor(x)), iz = static_cast<int>(std::floor(z));
    const float fx = smooth(x - ix), fz = smooth(z - iz);
    const float a = hash01(ix, iz, seed), b = hash01(ix + 1, iz, seed);
    const float c = hash01(ix, iz + 1, seed), d = hash01(ix + 1, iz + 1, seed);
    // Blends along x on the near and far edges of the cell, then between those two along z.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Fractal sum in [0, 1].
float fbm(float x, float z, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // A different seed per octave keeps the layers from being scaled copies of each other.
        sum += valueNoise(x, z, seed + i * 17) * amp;
        norm += amp;
        // Slightly off 2, so the lattice points of one octave do not keep landing on those of the
        // next.
        x *= 2.03f;
        z *= 2.03f;
        amp *= 0.5f;
    }
    // The weights do not add up to 1 by themselves (three octaves give 0.5 + 0.25 + 0.125 =
    // 0.875), so the sum is divided by them to keep the range whatever the octave count.
    return sum / norm;
}

// Sharp crests where the noise crosses its middle: mountain ridges, canyon lines.
float ridged(float x, float z, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Noise 0.5 gives 1, noise 0 or 1 gives 0. The square below narrows the crest: noise 0.4
        // gives n = 0.8 and counts as 0.64.
        float n = 1.0f - std::abs(valueNoise(x, z, seed + i * 31) * 2 - 1);
        sum += n * n * amp;
        norm += amp;
        x *= 2.1f;
        z *= 2.1f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Alpha is kept, and nothing is clamped: a factor above 1 brightens.
Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color mixc(const Color& a, const Color& b, float t) { return math::lerp(a, b, t); }

constexpr float kTerrainSize = 3000.0f;
// 3000 / 120 makes cells of 25 m, with 121 samples a side. The count and the size are both part of
// the key in keptTerrainHeights, so changing either drops the kept files.
constexpr int kTerrainCells = 120;
constexpr int kTerrainPartCells = 15;  // 64 parts of 375 m, 450 triangles each

// The airport: flat, at this height, in the rectangle |x| < 145, |z| < 420 around
// the origin (the runway, and the apron, hangars and tower east of it), blending
// into the land over 220 m.
float flatHeight(World w) { return w == World::Ocean ? 3.0f : w == World::Snow ? 30.0f : 0.0f; }

// The land before the airport is levelled; callers want worldHeight. Ocean can go below 0 here,
// and makeTerrainHeights raises that to the sea's surface.
float rawHeight(World w, float x, float z) {
    switch (w) {
        case World::Ocean: {
            struct Island { float x, z, r, h; };
            static const Island islands[] = {{0, 0, 760, 55},      {950, 760, 380, 95},  {-820, 900, 330, 125},
                                             {-950, -620, 420, 85}, {720, -950, 300, 70}, {150, 1250, 220, 50},
                                             {1250, -200, 240, 60}, {-1300, 200, 200, 45}};
            float bump = 0;
            for (const auto& is : islands) {
                float d = std::hypot(x - is.x, z - is.z) / is.r;
                // The squared falloff reaches 0 with no slope at the island's radius, so there is
                // no rim. Taking the largest, not the sum, keeps overlapping islands from piling
                // up.
                if (d < 1) bump = std::max(bump, is.h * (1 - d * d) * (1 - d * d));
            }
            float n = fbm(x / 260.0f, z / 260.0f, 5, 11);
            // At an island's centre with n = 0.5 this is the island's height less 14, so 55
            // becomes 41. Away from the islands it is at most 0.5 * 30 - 14 = 1 m, so nearly all
            // of that is sea.
            return bump * (0.55f + 0.9f * n) + (n - 0.5f) * 30.0f - 14.0f;
        }
        case World::Snow: {
            float r = ridged(x / 950.0f, z / 950.0f, 5, 23);
            float base = fbm(x / 1500.0f, z / 1500.0f, 3, 29);
            // The power pushes middling ridge values down, leaving wide valleys and steep crests:
            // r = 0.5 and base = 0.5 give 20 + 520 * 0.287 * 0.9, about 154 m. The highest
            // possible is 748 m.
            return 20.0f + 520.0f * std::pow(r, 1.8f) * (0.4f + base);
        }
        case World::Desert: {
            float n = fbm(x / 520.0f, z / 520.0f, 5, 41);
            // Noise below 0.47 is desert floor and above 0.57 full plateau; the narrow band
            // between makes the walls.
            float mesa = smooth(math::clamp01((n - 0.47f) / 0.1f));
            float h = 150.0f * mesa;
            // Terraces: rock strata make steps up the walls.
            float step = 25.0f;
            float t = h / step;
            float ft = t - std::floor(t);
            // The lower 60% of each 25 m step becomes a flat tread and the rest a riser. A height
            // of 70 is t = 2.8: ft = 0.8 gives smooth(0.5) = 0.5, so 62.5 m; heights from 50 to 65
            // all become 50.
            h = (std::floor(t) + smooth(math::clamp01((ft - 0.6f) / 0.4f))) * step;
            // Dry river beds cut through the plateau.
            float river = ridged(x / 700.0f + 3.1f, z / 700.0f, 2, 47);
            // Cutting starts at 0.78 and reaches the floor at 0.90. It comes after the terraces,
            // so the beds slice through the steps, and before the 6 m of roughness below, which
            // covers the beds too.
            h *= 1.0f - smooth(math::clamp01((river - 0.78f) / 0.12f));
            return h + fbm(x / 90.0f, z / 90.0f, 3, 53) * 6.0f;
        }
    }
    return 0;
}

// d is 0 inside the airport's rectangle, so the flat height wins there whatever the noise says.
// Halfway out, at 110 m, the two count equally: raw snow at 130 m becomes 130 + (30 - 130) * 0.5 =
// 80 m. Using hypot rounds the blend around the corners.
float worldHeight(World w, float x, float z) {
    const float h = rawHeight(w, x, z);
    const float dx = std::max(0.0f, std::abs(x) - 145.0f), dz = std::max(0.0f, std::abs(z) - 420.0f);
    const float d = std::hypot(dx, dz);
    const float k = 1.0f - smooth(math::clamp01(d / 220.0f));
    return h + (flatHeight(w) - h) * k;
}

// h is the height at the triangle's centre, slopeUp the upward part of its unit normal (1 is
// level) and variation a value in [0, 1]. The first matching test wins, so the order matters: a
// steep ocean shore below 5.5 m is still sand, not rock.
Color terrainColour(World w, float h, float slopeUp, float variation) {
    Color c;
    switch (w) {
        case World::Ocean:
            if (h < 0.6f) c = mixc({0.10f, 0.33f, 0.52f}, {0.16f, 0.45f, 0.62f}, variation);
            else if (h < 5.5f) c = {0.86f, 0.80f, 0.60f};
            else if (slopeUp < 0.72f) c = {0.50f, 0.47f, 0.42f};
            else if (h < 45.0f) c = mixc({0.36f, 0.58f, 0.25f}, {0.30f, 0.50f, 0.22f}, variation);
            else c = mixc({0.22f, 0.42f, 0.20f}, {0.42f, 0.44f, 0.36f}, math::clamp01((h - 45) / 60));
            break;
        case World::Snow:
            // Under 0.62 is steeper than about 52 degrees: bare rock. On near-level ground below
            // 70 m the blend factor is exactly 0 or 1, so a triangle is either snow or dark green,
            // not a mix.
            if (slopeUp < 0.62f) c = mixc({0.40f, 0.40f, 0.44f}, {0.52f, 0.52f, 0.56f}, variation);
            else if (h < 70.0f && slopeUp > 0.9f) c = mixc({0.84f, 0.88f, 0.93f}, {0.20f, 0.32f, 0.24f}, variation > 0.6f ? 1.0f : 0.0f);
            else c = mixc({0.90f, 0.93f, 0.97f}, {0.97f, 0.98f, 1.0f}, variation);
            break;
        case World::Desert: {
            static const Color strata[] = {{0.74f, 0.44f, 0.27f}, {0.82f, 0.56f, 0.34f}, {0.66f, 0.38f, 0.24f},
                                           {0.86f, 0.62f, 0.40f}, {0.70f, 0.47f, 0.30f}, {0.80f, 0.52f, 0.31f}};
            // One band per 25 m, the same as the terrace step in rawHeight, so the colours change
            // with the steps: 62.5 m is band 2. The clamp holds 150 m and above on the last band.
            if (slopeUp < 0.8f) c = strata[std::clamp(static_cast<int>(h / 25.0f), 0, 5)];
            else if (h < 8.0f) c = mixc({0.86f, 0.70f, 0.48f}, {0.80f, 0.64f, 0.44f}, variation);
            else c = mixc({0.80f, 0.60f, 0.40f}, {0.76f, 0.55f, 0.36f}, variation);
            break;
        }
    }
    // A factor from 0.93 to 1.07 sets neighbouring triangles apart even where the colour above is
    // constant.
    return shade(c, 0.93f + 0.14f * variation);
}

// Rings of an elliptic cross-section along z, joined into a closed body. A ring
// of radius 0 closes the end in a point; other ends get a flat cap.
struct Station {
    float z, rx, ry, y;
    // Paints the band from this station to the next, so the last station's colour shows on its cap
    // alone, if it has one.
    Color colour;
};

// Needs at least one station, as front() and back() are read regardless, and two for any sides.
// List stations with z rising: the caps rely on it.
void loft(MeshBuilder& b, const std::vector<Station>& st, int sides, float x = 0) {
    auto ring = [&](const Station& s, int i) {
        // The half step puts flat facets, not edges, at the top, bottom and sides: with 8 sides
        // the corners sit at 22.5, 67.5, 112.5 degrees and so on.
        const float a = 2 * math::kPi * (i + 0.5f) / sides;
        return Vec3(x + s.rx * std::cos(a), s.y + s.ry * std::sin(a), s.z);
    };
    for (size_t k = 0; k + 1 < st.size(); ++k) {
        const Station &s0 = st[k], &s1 = st[k + 1];
        // A point on the axis between the two rings, from which the band's faces are turned away;
        // the corner order of the quads therefore need not be tracked.
        const Vec3 inside(x, (s0.y + s1.y) * 0.5f, (s0.z + s1.z) * 0.5f);
        for (int i = 0; i < sides; ++i) {
            const int j = (i + 1) % sides;
            b.quadFacingAway(ring(s0, i), ring(s0, j), ring(s1, j), ring(s1, i), inside, s0.colour);
        }
    }
    for (const Station* s : {&st.front(), &st.back()}) {
        if (s->rx <= 0 || s->ry <= 0) continue;
        // One unit into the body from the cap: towards +z at the first station, -z at the last.
        // With stations listed by falling z both points would lie outside and the caps would face
        // inward.
        const float inward = s == &st.front() ? 1.0f : -1.0f;
        const Vec3 c(x, s->y, s->z), inside(x, s->y, s->z + inward);
        for (int i = 0; i < sides; ++i) b.triangleFacingAway(c, ring(*s, i), ring(*s, (i + 1) % sides), inside, s->colour);
    }
}

// A thin convex plate: `poly` in (u, v) on the plane through `origin` spanned by U
// and V, `thick` across along U × V.
void plate(MeshBuilder& b, const std::vector<Vec2>& poly, const Vec3& origin, const Vec3& U, const Vec3& V, float thick,
           const Color& colour, const Color& edge) {
    // Half the thickness, so the plane through origin is the middle of the plate. U and V must not
    // be parallel, and as poly is scaled by their lengths, they should be unit vectors for its
    // numbers to be true sizes.
    const Vec3 N = glm::normalize(glm::cross(U, V)) * (thick * 0.5f);
    Vec2 cen(0, 0);
    for (const Vec2& p : poly) cen += p;
    cen /= static_cast<float>(poly.size());
    const Vec3 inside = origin + U * cen.x + V * cen.y;
    auto at = [&](const Vec2& p, float side) { return origin + U * p.x + V * p.y + N * side; };
    // A fan from the first corner, which covers the outline correctly because it is convex; four
    // corners give two triangles on each side.
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        b.triangleFacingAway(at(poly[0], 1), at(poly[i], 1), at(poly[i + 1], 1), inside, colour);
        b.triangleFacingAway(at(poly[0], -1), at(poly[i], -1), at(poly[i + 1], -1), inside, shade(colour, 0.8f));
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 &p = poly[i], &q = poly[(i + 1) % poly.size()];
        b.quadFacingAway(at(p, 1), at(q, 1), at(q, -1), at(p, -1), inside, edge);
    }
}

// Negating x also reverses the corner order. plate can take that, since it turns its faces by an
// inside point and not by the order.
std::vector<Vec2> mirrored(const std::vector<Vec2>& poly) {
    std::vector<Vec2> out;
    for (const Vec2& p : poly) out.push_back({-p.x, p.y});
    return out;
}

// A wing or stabiliser pair in the horizontal plane at height y; poly is the
// right one in (x, z).
void wingPair(MeshBuilder& b, const std::vector<Vec2>& right, float y, float thick, const Color& c) {
    const Color edge = shade(c, 0.7f);
    plate(b, right, {0, y, 0}, {1, 0, 0}, {0, 0, 1}, thick, c, edge);
    plate(b, mirrored(right), {0, y, 0}, {1, 0, 0}, {0, 0, 1}, thick, c, edge);
}

void missileUnder(MeshBuilder& b, float x, float y, float zTail, float len, float r) {
    const Color white{0.90f, 0.90f, 0.88f}, tip{0.75f, 0.15f, 0.12f}, grey{0.45f, 0.46f, 0.48f};
    b.tube({x, y, zTail}, {x, y, zTail + len}, r, r, 6, white);
    b.cone({x, y, zTail + len}, {0, 0, 1}, r, r * 3.5f, 6, tip);
    // The pylon reaches into both parts it joins. On makeJetMissile (y = -0.5, r = 0.13) it spans
    // -0.38 to -0.12, while the missile's top is at -0.37 and the wing's underside at -0.21.
    b.box({x, y + r + 0.12f, zTail + len * 0.45f}, {0.08f, 0.26f, len * 0.45f}, grey);
}

// Extends from z towards -z, so z should be the body's tail station, with r near that ring's
// radius. The glowing disc is narrower (0.7 r against 0.85 r), which leaves a dark rim.
void nozzle(MeshBuilder& b, float x, float y, float z, float r) {
    b.tube({x, y, z}, {x, y, z - 0.7f}, r, r * 0.85f, 8, {0.22f, 0.22f, 0.24f});
    // The hot inside of the exhaust, just behind the nozzle's cap.
    b.tube({x, y, z - 0.7f}, {x, y, z - 0.74f}, r * 0.7f, r * 0.7f, 8, {0.95f, 0.55f, 0.20f});
}

}  // namespace

// Also part of the kept terrain's file name and key, so renaming a world makes its heights be
// generated again.
const char* worldName(World w) {
    switch (w) {
        case World::Ocean: return "Ocean";
        case World::Snow: return "Snow";
        case World::Desert: return "Desert";
    }
    return "?";
}

// Rows run along x, one row per z step, with cells + 1 samples in each. makeTerrainHeights writes
// this order and the mesh's GroundGrid points at the same array. Indices outside the field take
// the nearest edge sample.
float HeightField::sample(int ix, int iz) const {
    ix = std::clamp(ix, 0, cells);
    iz = std::clamp(iz, 0, cells);
    return heights[static_cast<size_t>(iz) * (cells + 1) + ix];
}

// Looking at samples is enough, because a flat triangle is highest at a corner. The result can
// exceed the true top inside the rectangle, since whole cells count, but is not below it within
// the field. The corners may come in either order.
float HeightField::highestIn(float x0, float z0, float x1, float z1) const {
    if (cells <= 0) return 0;
    const float cell = size / cells;
    auto index = [&](float v) { return static_cast<int>(std::floor((v + size * 0.5f) / cell)); };
    // The cells touched, clamped to the field; a cell's samples are its corners.
    const int ix0 = std::clamp(index(std::min(x0, x1)), 0, cells - 1), ix1 = std::clamp(index(std::max(x0, x1)), 0, cells - 1);
    const int iz0 = std::clamp(index(std::min(z0, z1)), 0, cells - 1), iz1 = std::clamp(index(std::max(z0, z1)), 0, cells - 1);
    float top = -std::numeric_limits<float>::max();
    // The + 1 takes in the far corners of the last cell. For x from -10 to 10 the cells are 59 and
    // 60, so samples 59 to 61 are read.
    for (int iz = iz0; iz <= iz1 + 1; ++iz)
        for (int ix = ix0; ix <= ix1 + 1; ++ix) top = std::max(top, sample(ix, iz));
    return top;
}

// Positions beyond the field get the height at its nearest edge; an unfilled field gives 0.
float HeightField::heightAt(float x, float z) const {
    if (cells <= 0) return 0;
    const float cell = size / cells;
    float gx = math::clamp((x + size * 0.5f) / cell, 0.0f, static_cast<float>(cells));
    float gz = math::clamp((z + size * 0.5f) / cell, 0.0f, static_cast<float>(cells));
    // On the far edge gx equals cells; the min keeps the last cell with a fraction of 1 instead of
    // stepping past it.
    int ix = std::min(static_cast<int>(gx), cells - 1), iz = std::min(static_cast<int>(gz), cells - 1);
    const float fx = gx - ix, fz = gz - iz;
    // With h00 = 0, h10 = 4, h11 = 10 and fx = 0.75, fz = 0.25, the first formula below gives 4 *
    // 0.75 + 6 * 0.25 = 4.5. On the diagonal both formulas reduce to h00 + (h11 - h00) * fx, so
    // the halves meet.
    const float h00 = sample(ix, iz), h10 = sample(ix + 1, iz), h01 = sample(ix, iz + 1), h11 = sample(ix + 1, iz + 1);
    // Each cell is split along its (0,0)-(1,1) diagonal, as the mesh is.
    if (fx >= fz) return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
    return h00 + (h11 - h01) * fx + (h01 - h00) * fz;
}

HeightField makeTerrainHeights(World w) {
    HeightField f;
    f.cells = kTerrainCells;
    f.size = kTerrainSize;
    f.heights.resize(static_cast<size_t>(f.cells + 1) * (f.cells + 1));
    const float cell = f.size / f.cells;
    for (int iz = 0; iz <= f.cells; ++iz)
        for (int ix = 0; ix <= f.cells; ++ix) {
            // Sample 0 lies at -1500, sample 60 at the origin and sample 120 at 1500.
            float h = worldHeight(w, -f.size * 0.5f + ix * cell, -f.size * 0.5f + iz * cell);
            // The sea is flat: land below it is drawn as its surface.
            if (w == World::Ocean) h = std::max(h, 0.0f);
            f.heights[static_cast<size_t>(iz) * (f.cells + 1) + ix] = h;
        }
    return f;
}

namespace {
// The kept samples' digest: a file cut short or changed on disk is made again.
uint64_t digestOf(std::string_view bytes) { return Digest().mix(bytes).value(); }
}  // namespace

// The file is the raw floats in the machine's own layout, then a 64-bit digest of them: 14641 * 4
// + 8 = 58572 bytes. Whatever fails a check falls through to making the field anew and writing it
// again.
HeightField keptTerrainHeights(World w, const std::string& path, const std::string& programKey) {
    const size_t samples = static_cast<size_t>(kTerrainCells + 1) * (kTerrainCells + 1);
    const std::string key =
        programKey.empty() ? std::string() : fmt::format("{} terrain {} {} {}", programKey, worldName(w), kTerrainCells, kTerrainSize);
    std::string bytes;
    // The exact size is tested before anything is copied out, so both memcpy calls below stay
    // inside bytes.
    if (readKept(path, key, bytes) && bytes.size() == samples * sizeof(float) + sizeof(uint64_t)) {
        uint64_t digest;
        std::memcpy(&digest, bytes.data() + samples * sizeof(float), sizeof digest);
        if (digest == digestOf(std::string_view(bytes).substr(0, samples * sizeof(float)))) {
            HeightField f;
            f.cells = kTerrainCells;
            f.size = kTerrainSize;
            f.heights.resize(samples);
            std::memcpy(f.heights.data(), bytes.data(), samples * sizeof(float));
            return f;
        }
    }
    HeightField f = makeTerrainHeights(w);
    // bytes may still hold a rejected file, so it is replaced, not appended to. The digest is
    // taken before it is appended itself, to cover the samples alone as the check above does.
    bytes.assign(reinterpret_cast<const char*>(f.heights.data()), samples * sizeof(float));
    const uint64_t digest = digestOf(bytes);
    bytes.append(reinterpret_cast<const char*>(&digest), sizeof digest);
    keep(path, key, bytes);
    return f;
}

// Filled once per world; the meshes may be made on a worker thread meanwhile. At namespace
// scope, so they outlive that worker at exit (it is joined with the pending meshes, made later).
namespace {
// Indexed by World's numeric value, as are the flags; another world needs both arrays enlarged.
std::array<HeightField, 3> g_terrainFields;
std::array<std::once_flag, 3> g_terrainFilled;
bool g_keepTerrain = false;
}  // namespace

// Affects just the worlds whose field is not filled yet, because the flag is read inside the
// call_once of terrainHeights. It is a plain bool, so set it before another thread may ask for
// heights.
void keepTerrainHeights(bool on) { g_keepTerrain = on; }

const HeightField& terrainHeights(World w) {
    HeightField& f = g_terrainFields[static_cast<int>(w)];
    // Threads asking for the same world wait here until its field is complete; other worlds have
    // their own flag and are not held up. If the fill throws, the flag stays unset and the next
    // call tries again.
    std::call_once(g_terrainFilled[static_cast<int>(w)], [&f, w] {
        f = g_keepTerrain ? keptTerrainHeights(w, programCacheFile(fmt::format("terrain-{}", worldName(w))), programKey())
                          : makeTerrainHeights(w);
    });
    return f;
}

// The first call for a world pays for filling its whole field.
float terrainHeight(World w, float x, float z) { return terrainHeights(w).heightAt(x, z); }

// Sets colours and fog distances alone; other settings keep their values. groundColour is copied
// after the switch because it depends on the fog colour chosen there.
void applyWorldLook(RenderSettings& s, World w) {
    switch (w) {
        case World::Ocean:
            s.skyTop = {0.18f, 0.40f, 0.78f};
            s.skyHorizon = {0.72f, 0.84f, 0.95f};
            s.fogColour = {0.70f, 0.82f, 0.93f};
            s.ambient = {0.45f, 0.50f, 0.58f};
            s.fogStart = 200, s.fogEnd = 1900;
            break;
        case World::Snow:
            s.skyTop = {0.30f, 0.45f, 0.70f};
            s.skyHorizon = {0.82f, 0.86f, 0.92f};
            s.fogColour = {0.80f, 0.84f, 0.90f};
            s.ambient = {0.50f, 0.54f, 0.62f};
            s.fogStart = 150, s.fogEnd = 1700;
            break;
        case World::Desert:
            s.skyTop = {0.26f, 0.48f, 0.80f};
            s.skyHorizon = {0.90f, 0.82f, 0.68f};
            s.fogColour = {0.88f, 0.80f, 0.66f};
            s.ambient = {0.50f, 0.46f, 0.42f};
            s.fogStart = 250, s.fogEnd = 2000;
            break;
    }
    // Past the terrain's edge the land is lost in the fog.
    s.groundColour = s.fogColour;
}

// The nose points to +z, as on the other jets here. The last station has radius 0 and closes the
// hull in a point; the tail is capped flat, where the nozzle goes on.
std::shared_ptr<Mesh> makeJetMissile() {
    MeshBuilder b;
    const Color body{0.56f, 0.61f, 0.68f}, belly{0.70f, 0.73f, 0.77f}, dark{0.30f, 0.32f, 0.36f},
        glass{0.12f, 0.20f, 0.32f}, wing{0.60f, 0.64f, 0.70f};
    loft(b, {{-7.0f, 0.58f, 0.58f, 0.0f, body}, {-5.5f, 0.78f, 0.72f, 0.0f, body}, {-2.0f, 0.98f, 0.82f, 0.05f, body},
             {2.0f, 0.86f, 0.80f, 0.10f, body}, {4.6f, 0.60f, 0.60f, 0.0f, body}, {6.4f, 0.32f, 0.32f, -0.05f, dark},
             {7.6f, 0.0f, 0.0f, -0.1f, dark}},
         8);
    // The canopy is a second closed body partly sunk into the hull: by the radii, at z = 2 the
    // hull's top is at 0.90 and the canopy's at 1.16.
    loft(b, {{1.0f, 0.0f, 0.0f, 0.70f, glass}, {2.0f, 0.42f, 0.38f, 0.78f, glass}, {3.6f, 0.36f, 0.30f, 0.74f, glass},
             {4.7f, 0.0f, 0.0f, 0.50f, glass}},
         8);
    // Intakes either side of the cockpit.
    for (float s : {-1.0f, 1.0f}) {
        b.box({s * 1.02f, -0.15f, 0.2f}, {0.5f, 0.75f, 3.4f}, belly);
        // The intake ends at 0.2 + 1.7 = 1.9 and this dark mouth spans 1.90 to 1.96, so it sits in
        // front of the face instead of sharing its plane.
        b.box({s * 1.02f, -0.15f, 1.93f}, {0.42f, 0.62f, 0.06f}, {0.08f, 0.08f, 0.09f});
    }
    wingPair(b, {{0.7f, 2.0f}, {6.1f, -4.3f}, {6.1f, -5.0f}, {0.7f, -5.6f}}, -0.1f, 0.22f, wing);
    wingPair(b, {{0.6f, -5.4f}, {3.0f, -6.6f}, {3.0f, -7.2f}, {0.6f, -7.2f}}, 0.05f, 0.16f, wing);
    // U is z and V is y here, so the fin's corners read as (along the body, height).
    plate(b, {{-3.4f, 0.55f}, {-6.3f, 3.3f}, {-7.1f, 3.3f}, {-7.1f, 0.55f}}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.18f,
          body, shade(body, 0.7f));
    // Red tips on the fin and the wings: the player's colours.
    b.box({0, 3.15f, -6.7f}, {0.2f, 0.3f, 0.8f}, {0.80f, 0.18f, 0.14f});
    for (float s : {-1.0f, 1.0f}) b.box({s * 6.1f, -0.1f, -4.65f}, {0.12f, 0.3f, 0.8f}, {0.80f, 0.18f, 0.14f});
    nozzle(b, 0, 0, -7.0f, 0.58f);
    for (float x : {-4.6f, -3.0f, 3.0f, 4.6f}) missileUnder(b, x, -0.5f, -2.8f, 2.9f, 0.13f);
    return b.build();
}

std::shared_ptr<Mesh> makeJetGun() {
    MeshBuilder b;
    const Color body{0.42f, 0.47f, 0.31f}, belly{0.62f, 0.64f, 0.56f}, dark{0.24f, 0.25f, 0.22f},
        glass{0.14f, 0.22f, 0.30f}, wing{0.46f, 0.50f, 0.34f};
    loft(b, {{-6.8f, 0.62f, 0.62f, 0.0f, body}, {-4.5f, 0.85f, 0.78f, 0.0f, body}, {-0.5f, 0.95f, 0.85f, 0.05f, body},
             {3.0f, 0.80f, 0.78f, 0.10f, body}, {5.6f, 0.50f, 0.50f, 0.0f, body}, {7.2f, 0.28f, 0.26f, -0.05f, dark},
             {8.0f, 0.0f, 0.0f, -0.1f, dark}},
         8);
    loft(b, {{1.6f, 0.0f, 0.0f, 0.72f, glass}, {2.6f, 0.44f, 0.42f, 0.80f, glass}, {4.0f, 0.36f, 0.30f, 0.74f, glass},
             {5.2f, 0.0f, 0.0f, 0.52f, glass}},
         8);
    b.box({0, -0.75f, -0.5f}, {1.2f, 0.25f, 6.0f}, belly);
    wingPair(b, {{0.7f, 1.2f}, {6.6f, -1.4f}, {6.6f, -2.8f}, {0.7f, -3.6f}}, 0.0f, 0.24f, wing);
    wingPair(b, {{0.6f, -4.6f}, {3.2f, -5.6f}, {3.2f, -6.4f}, {0.6f, -6.6f}}, 0.15f, 0.16f, wing);
    plate(b, {{-3.0f, 0.6f}, {-5.8f, 3.0f}, {-6.9f, 3.0f}, {-6.9f, 0.6f}}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.18f,
          body, shade(body, 0.7f));
    // Nose guns and their fairings.
    for (float s : {-1.0f, 1.0f}) {
        b.box({s * 0.62f, -0.25f, 4.6f}, {0.3f, 0.3f, 2.2f}, dark);
        // Starts inside the fairing, which ends at z = 5.7, and reaches 0.4 beyond the nose point
        // at 8.0.
        b.tube({s * 0.62f, -0.25f, 5.6f}, {s * 0.62f, -0.25f, 8.4f}, 0.07f, 0.07f, 6, {0.12f, 0.12f, 0.12f});
    }
    // Wing tanks.
    for (float s : {-1.0f, 1.0f}) {
        b.tube({s * 6.6f, 0.0f, -2.6f}, {s * 6.6f, 0.0f, 0.6f}, 0.22f, 0.22f, 6, belly);
        b.cone({s * 6.6f, 0.0f, 0.6f}, {0, 0, 1}, 0.22f, 0.8f, 6, {0.85f, 0.65f, 0.15f});
    }
    nozzle(b, 0, 0, -6.8f, 0.62f);
    return b.build();
}

std::shared_ptr<Mesh> makeEnemyJet() {
    MeshBuilder b;
    const Color body{0.52f, 0.16f, 0.13f}, belly{0.55f, 0.55f, 0.55f}, dark{0.20f, 0.18f, 0.18f},
        glass{0.30f, 0.24f, 0.10f}, wing{0.46f, 0.15f, 0.13f};
    loft(b, {{-6.6f, 0.6f, 0.5f, 0.0f, body}, {-4.8f, 1.05f, 0.62f, 0.0f, body}, {-1.0f, 1.1f, 0.72f, 0.05f, body},
             {2.5f, 0.8f, 0.72f, 0.10f, body}, {5.0f, 0.5f, 0.5f, 0.0f, body}, {6.6f, 0.26f, 0.26f, -0.05f, dark},
             {7.6f, 0.0f, 0.0f, -0.1f, dark}},
         8);
    loft(b, {{1.4f, 0.0f, 0.0f, 0.62f, glass}, {2.4f, 0.40f, 0.36f, 0.70f, glass}, {3.8f, 0.32f, 0.28f, 0.66f, glass},
             {4.8f, 0.0f, 0.0f, 0.45f, glass}},
         8);
    b.box({0, -0.6f, -1.5f}, {1.6f, 0.3f, 6.0f}, belly);
    wingPair(b, {{0.8f, 1.6f}, {5.6f, -3.4f}, {5.6f, -4.4f}, {0.8f, -4.9f}}, -0.05f, 0.22f, wing);
    // The small pair ahead of the main wing, at z 3.4 to 4.8.
    wingPair(b, {{0.5f, 4.8f}, {1.8f, 3.9f}, {1.8f, 3.4f}, {0.5f, 3.4f}}, 0.0f, 0.12f, wing);
    wingPair(b, {{0.8f, -5.0f}, {3.0f, -6.2f}, {3.0f, -6.9f}, {0.8f, -6.9f}}, 0.0f, 0.14f, wing);
    // Twin fins, canted outward.
    for (float s : {-1.0f, 1.0f}) {
        // Leans about 19 degrees away from the middle. Normalised, so that the fin's heights keep
        // their length along the slant.
        const Vec3 up = glm::normalize(Vec3(s * 0.35f, 1.0f, 0.0f));
        plate(b, {{-3.6f, 0.2f}, {-5.9f, 2.8f}, {-6.7f, 2.8f}, {-6.7f, 0.2f}}, {s * 0.75f, 0.3f, 0}, {0, 0, 1}, up,
              0.16f, body, shade(body, 0.7f));
    }
    // A white star on each wing so the enemy reads at a distance.
    for (float s : {-1.0f, 1.0f}) b.box({s * 3.6f, 0.08f, -2.6f}, {0.9f, 0.04f, 0.9f}, {0.92f, 0.92f, 0.9f});
    for (float s : {-0.45f, 0.45f}) nozzle(b, s, 0, -6.6f, 0.42f);
    return b.build();
}

// Reads the shared field, filling it if this is the first request, so it may run on whichever
// thread first needs the mesh.
std::shared_ptr<Mesh> makeTerrain(World w) {
    const HeightField& f = terrainHeights(w);
    const float cell = f.size / f.cells;
    MeshBuilder b;
    b.reserve(static_cast<size_t>(f.cells) * f.cells * 2);
    auto P = [&](int ix, int iz) {
        return Vec3(-f.size * 0.5f + ix * cell, f.sample(ix, iz), -f.size * 0.5f + iz * cell);
    };
    auto addCell = [&](int ix, int iz) {
        const Vec3 p00 = P(ix, iz), p10 = P(ix + 1, iz), p01 = P(ix, iz + 1), p11 = P(ix + 1, iz + 1);
        for (int t = 0; t < 2; ++t) {
            // Both triangles share the p00-p11 diagonal, the split heightAt assumes. Cutting cells
            // the other way here would make objects float above or sink into the drawn ground.
            const Vec3 a = p00, c = p11, m = t == 0 ? p10 : p01;
            const Vec3 centre = (a + m + c) / 3.0f;
            const Vec3 n = glm::normalize(glm::cross(m - a, c - a));
            // The normal's sign depends on which half this is, as the corners run opposite ways
            // round; just its steepness matters.
            const float up = std::abs(n.y);
            // ix * 2 + t gives the two halves of a cell different values, and the same ones on
            // each run.
            const float variation = hash01(ix * 2 + t, iz, 97 + static_cast<uint32_t>(w));
            const Color col = terrainColour(w, centre.y, up, variation);
            // The point 10 m below the triangle stands for the inside, which turns the face
            // upward.
            b.triangleFacingAway(a, m, c, centre - Vec3(0, 10, 0), col);
        }
    };
    // Square parts of kTerrainPartCells cells: the renderer culls and orders them
    // (a 3 km field is mostly outside the view or behind the near hills).
    for (int pz = 0; pz < f.cells; pz += kTerrainPartCells)
        for (int px = 0; px < f.cells; px += kTerrainPartCells) {
            b.startPart();
            for (int iz = pz; iz < std::min(pz + kTerrainPartCells, f.cells); ++iz)
                for (int ix = px; ix < std::min(px + kTerrainPartCells, f.cells); ++ix) addCell(ix, iz);
        }
    auto mesh = b.build();
    // The fields live for the run (g_terrainFields), so the mesh may keep a reference.
    mesh->setGround([&f](float x0, float z0, float x1, float z1) { return f.highestIn(x0, z0, x1, z1); });
    GroundGrid grid;
    grid.x0 = grid.z0 = -f.size * 0.5f;
    grid.cell = cell;
    grid.cells = f.cells;
    // Borrowed, not copied: the field's vector must not be resized or refilled while the mesh
    // exists.
    grid.heights = f.heights.data();
    grid.partCells = kTerrainPartCells;
    mesh->setGroundGrid(grid);
    return mesh;
}

std::shared_ptr<Mesh> makeAirport() {
    MeshBuilder b;
    const Color asphalt{0.24f, 0.24f, 0.26f}, paint{0.92f, 0.92f, 0.88f}, apron{0.38f, 0.38f, 0.40f},
        hangar{0.58f, 0.54f, 0.48f}, roof{0.40f, 0.36f, 0.32f}, glass{0.15f, 0.25f, 0.35f};
    b.box({0, 0.15f, 0}, {40, 0.3f, 700}, asphalt);
    // Steps of 32 are exact in float, so the last dash at 320 is reached: 21 in all.
    for (float z = -320; z <= 320; z += 32) b.box({0, 0.32f, z}, {1.0f, 0.05f, 14}, paint);
    for (float s : {-1.0f, 1.0f}) b.box({s * 18.5f, 0.32f, 0}, {0.7f, 0.05f, 696}, paint);
    for (float zEnd : {-335.0f, 335.0f})
        for (int i = 0; i < 8; ++i) b.box({-14.0f + i * 4.0f, 0.32f, zEnd}, {1.6f, 0.05f, 22}, paint);
    b.box({85, 0.12f, 0}, {110, 0.24f, 170}, apron);
    // Overlaps the apron between x = 30 and 40. Its top is at 0.26 against the apron's 0.24, so
    // the two surfaces do not flicker against each other.
    b.box({30, 0.13f, 0}, {20, 0.26f, 24}, apron);
    for (float z : {-45.0f, 25.0f}) {
        b.box({115, 7.0f, z}, {40, 14, 50}, hangar);
        b.box({115, 14.5f, z}, {42, 1.0f, 52}, roof);
        // The hangar's wall is at x = 95 and this door spans 94.75 to 95.05, so it stands just
        // proud of the side facing the runway.
        b.box({94.9f, 6.0f, z}, {0.3f, 11, 40}, shade(hangar, 0.6f));
    }
    b.cylinder({60, 0, 90}, 3.0f, 20, 8, {0.78f, 0.76f, 0.72f});
    b.box({60, 22, 90}, {9, 4, 9}, glass);
    b.box({60, 24.4f, 90}, {10, 0.8f, 10}, roof);
    return b.build();
}

namespace {

using NamedMeshes = std::vector<std::pair<std::string, std::shared_ptr<Mesh>>>;

// Pure: touches no table, so it can run on a worker thread at start-up.
NamedMeshes makeAllMeshes() {
    NamedMeshes out;
    auto put = [&out](const char* name, std::shared_ptr<Mesh> m) { out.emplace_back(name, std::move(m)); };
    // This name also marks registration as done: startMeshGeneration and registerMeshes both look
    // it up, so renaming it means changing them as well.
    put("JetMissile", makeJetMissile());
    put("JetGun", makeJetGun());
    put("EnemyJet", makeEnemyJet());
    // A level shows one world: each terrain is made (its 2.4 MB of triangles, its parts
    // and bounds, and the world's height field) the first time anything asks about it,
    // so a run makes only the one it shows or flies over.
    put("TerrainOcean", Mesh::deferred([] { return makeTerrain(World::Ocean); }));
    put("TerrainSnow", Mesh::deferred([] { return makeTerrain(World::Snow); }));
    put("TerrainDesert", Mesh::deferred([] { return makeTerrain(World::Desert); }));
    put("Airport", makeAirport());
    {
        MeshBuilder b;
        const Color white{0.92f, 0.92f, 0.90f}, grey{0.40f, 0.42f, 0.44f};
        b.tube({0, 0, -1.5f}, {0, 0, 1.0f}, 0.16f, 0.16f, 8, white);
        b.cone({0, 0, 1.0f}, {0, 0, 1}, 0.16f, 0.5f, 8, grey);
        // Four fins a quarter turn apart. out is a unit vector, so the first coordinate is the
        // distance from the axis; the root at 0.1 is inside the body's radius of 0.16 and leaves
        // no gap.
        for (int i = 0; i < 4; ++i) {
            const float a = math::kPi * 0.5f * i;
            const Vec3 out(std::cos(a), std::sin(a), 0);
            plate(b, {{0.1f, -1.5f}, {0.5f, -1.4f}, {0.5f, -1.1f}, {0.1f, -0.8f}}, {0, 0, 0}, out, {0, 0, 1}, 0.04f,
                  grey, grey);
        }
        put("Missile", b.build());
    }
    {
        MeshBuilder b;
        b.box({0, 0, 0}, {0.1f, 0.1f, 1.4f}, {1.0f, 0.85f, 0.35f});
        put("Bullet", b.build());
    }
    {
        MeshBuilder b;
        b.box({0, 0, 0}, {1, 1, 1}, {0.8f, 0.8f, 0.8f});
        put("Box", b.build());
    }
    {
        MeshBuilder b;
        // The base at -0.5 with height 1 centres it on the origin.
        b.cylinder({0, -0.5f, 0}, 0.5f, 1.0f, 12, {0.8f, 0.8f, 0.8f});
        put("Cylinder", b.build());
    }
    {
        MeshBuilder b;
        const Color base{0.40f, 0.42f, 0.36f}, turret{0.34f, 0.38f, 0.28f}, barrel{0.15f, 0.15f, 0.15f};
        b.cylinder({0, 0, 0}, 2.2f, 1.0f, 8, {0.50f, 0.50f, 0.48f});
        b.cylinder({0, 1.0f, 0}, 1.3f, 0.8f, 8, base);
        b.box({0, 2.3f, 0}, {1.8f, 1.2f, 2.2f}, turret);
        for (float s : {-0.35f, 0.35f}) b.tube({s, 2.5f, 1.0f}, {s, 3.6f, 4.2f}, 0.12f, 0.10f, 6, barrel);
        put("GunPost", b.build());
    }
    {
        MeshBuilder b;
        const Color concrete{0.58f, 0.57f, 0.52f};
        b.box({0, 1.25f, 0}, {7, 2.5f, 7}, concrete);
        b.box({0, 2.7f, 0}, {5.5f, 0.5f, 5.5f}, shade(concrete, 0.85f));
        // The front wall is at z = 3.5; centred at 3.51, the dark slit sticks out 0.035 and is not
        // hidden by it.
        b.box({0, 1.6f, 3.51f}, {4, 0.5f, 0.05f}, {0.05f, 0.05f, 0.05f});
        put("Bunker", b.build());
    }
    {
        MeshBuilder b;
        b.cylinder({0, 0, 0}, 3.0f, 4.0f, 12, {0.90f, 0.90f, 0.88f});
        b.cylinder({0, 4.0f, 0}, 3.02f, 0.8f, 12, {0.78f, 0.20f, 0.15f});
        b.cone({0, 4.8f, 0}, {0, 1, 0}, 3.0f, 1.2f, 12, {0.70f, 0.70f, 0.70f});
        put("FuelTank", b.build());
    }
    {
        MeshBuilder b;
        b.cylinder({0, 0, 0}, 0.35f, 2.0f, 5, {0.40f, 0.28f, 0.18f});
        b.cone({0, 1.5f, 0}, {0, 1, 0}, 2.4f, 4.5f, 7, {0.18f, 0.38f, 0.18f});
        b.cone({0, 4.0f, 0}, {0, 1, 0}, 1.7f, 3.5f, 7, {0.22f, 0.44f, 0.20f});
        put("Tree", b.build());
    }
    {
        MeshBuilder b;
        const Color rock{0.50f, 0.48f, 0.45f};
        // Must stay inside the points below, as the faces are turned away from it.
        const Vec3 c(0, 0.6f, 0);
        const Vec3 p[6] = {{0, 1.6f, 0.1f}, {1.3f, 0.5f, 0.2f}, {-1.1f, 0.6f, 0.5f}, {0.2f, 0.4f, -1.2f},
                           {0.3f, 0.3f, 1.2f}, {0, -0.2f, 0}};
        // Point 0 is the top, 5 the bottom and 1 to 4 the ring between: four faces meet at each
        // end. The second index also picks the shade, from 0.95 to 1.10.
        const int f[8][3] = {{0, 1, 4}, {0, 4, 2}, {0, 2, 3}, {0, 3, 1}, {5, 4, 1}, {5, 2, 4}, {5, 3, 2}, {5, 1, 3}};
        for (const auto& t : f) b.triangleFacingAway(p[t[0]], p[t[1]], p[t[2]], c, shade(rock, 0.9f + 0.05f * t[1]));
        put("Rock", b.build());
    }
    return out;
}

// Made on the first call, so startMeshGeneration and registerMeshes share one batch.
PendingAssets<NamedMeshes>& pending() {
    static PendingAssets<NamedMeshes> p(makeAllMeshes);
    return p;
}

}  // namespace

// An optional head start: registerMeshes takes the batch whether or not this was called. Once the
// meshes are registered it does nothing.
void startMeshGeneration() {
    if (!Assets::find<Mesh>("JetMissile")) pending().start();
}

// May be called again: the marker mesh makes later calls return before take(). Assets is filled
// here, by the caller's thread, not where the meshes are made.
void registerMeshes() {
    if (Assets::find<Mesh>("JetMissile")) return;
    NamedMeshes all = pending().take();
    for (auto& [name, mesh] : all) Assets::put<Mesh>(name, std::move(mesh));
}

}  // namespace kestrel
