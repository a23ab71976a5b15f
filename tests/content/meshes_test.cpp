#include "content/meshes.h"

#include "platform/app/program_cache.h"
#include "platform/core/assets.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace kestrel;

namespace {

const char* kMeshes[] = {"JetMissile", "JetGun", "EnemyJet", "TerrainOcean", "TerrainSnow", "TerrainDesert",
                         "Airport",    "Missile", "Bullet",  "Box",          "Cylinder",    "GunPost",
                         "Bunker",     "FuelTank", "Tree",   "Rock"};

}  // namespace

TEST(Meshes, EveryModelIsNamedWithUnitNormalsThatMatchItsWinding) {
    registerMeshes();
    for (const char* name : kMeshes) {
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_GT(m->triangleCount(), 0u) << name;
        ASSERT_EQ(m->vertices().size() % 3, 0u);
        const auto& v = m->vertices();
        int bad = 0;
        for (size_t i = 0; i < v.size(); i += 3) {
            const Vec3 n = glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
            for (int k = 0; k < 3; ++k) {
                if (std::abs(glm::length(v[i + k].normal) - 1.0f) > 1e-4f) ++bad;
                if (glm::dot(glm::normalize(n), v[i + k].normal) < 0.999f) ++bad;
                if (!std::isfinite(v[i + k].position.x + v[i + k].position.y + v[i + k].position.z)) ++bad;
            }
        }
        EXPECT_EQ(bad, 0) << name;
        EXPECT_LE(m->boundingRadius(), glm::length(m->boundsMax() - m->boundsMin()) * 0.5f + 1e-3f) << name;
    }
}

TEST(Meshes, ClosedPartsFaceOutward) {
    registerMeshes();
    for (const char* name : {"Box", "Cylinder"}) {
        auto m = Assets::find<Mesh>(name);
        const Vec3 c = m->boundsCenter();
        const auto& v = m->vertices();
        for (size_t i = 0; i < v.size(); i += 3) {
            const Vec3 mid = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
            EXPECT_GT(glm::dot(v[i].normal, mid - c), 0.0f) << name << " triangle " << i / 3;
        }
    }
}

TEST(Meshes, ModelsHaveTheSizesContentPlacesThemBy) {
    registerMeshes();
    struct Case {
        const char* name;
        Vec3 min, max;  // the bounds must lie inside these
        float minLength;  // along z
    };
    const Case cases[] = {{"JetMissile", {-7, -1.5f, -8.5f}, {7, 4, 8.5f}, 14},
                          {"JetGun", {-7.5f, -1.5f, -8.5f}, {7.5f, 4, 9}, 14},
                          {"EnemyJet", {-7, -1.5f, -8.5f}, {7, 4, 8.5f}, 13},
                          {"Box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1},
                          {"Cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.9f},
                          {"Airport", {-30, 0, -351}, {140, 30, 351}, 700}};
    for (const Case& c : cases) {
        auto m = Assets::find<Mesh>(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_GE(m->boundsMin().x, c.min.x - 1e-4f) << c.name;
        EXPECT_GE(m->boundsMin().y, c.min.y - 1e-4f) << c.name;
        EXPECT_GE(m->boundsMin().z, c.min.z - 1e-4f) << c.name;
        EXPECT_LE(m->boundsMax().x, c.max.x + 1e-4f) << c.name;
        EXPECT_LE(m->boundsMax().y, c.max.y + 1e-4f) << c.name;
        EXPECT_LE(m->boundsMax().z, c.max.z + 1e-4f) << c.name;
        EXPECT_GE(m->boundsMax().z - m->boundsMin().z, c.minLength) << c.name;
    }
}

TEST(Meshes, TerrainHeightIsTheSurfaceTheMeshShows) {
    registerMeshes();
    for (World w : {World::Ocean, World::Snow, World::Desert}) {
        const std::string name = std::string("Terrain") + worldName(w);
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->boundsMin().x, -1500.0f, 1e-2f);
        EXPECT_NEAR(m->boundsMax().z, 1500.0f, 1e-2f);
        const auto& v = m->vertices();
        // Every vertex and the centre of every 97th triangle lie on heightAt's surface.
        for (size_t i = 0; i < v.size(); i += 3) {
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(terrainHeight(w, v[i + k].position.x, v[i + k].position.z), v[i + k].position.y, 1e-2f);
            if ((i / 3) % 97 == 0) {
                const Vec3 c = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
                ASSERT_NEAR(terrainHeight(w, c.x, c.z), c.y, 1e-2f) << name;
            }
        }
        // The airfield is flat and every terrain faces up.
        const float h0 = terrainHeight(w, 0, 0);
        EXPECT_NEAR(terrainHeight(w, 30, 300), h0, 1e-3f) << name;
        EXPECT_NEAR(terrainHeight(w, -30, -300), h0, 1e-3f) << name;
        for (size_t i = 0; i < v.size(); i += 3) ASSERT_GT(v[i].normal.y, 0.0f) << name;
        // Outside the field the edge height holds.
        EXPECT_FLOAT_EQ(terrainHeight(w, 5000, 0), terrainHeight(w, 1500, 0));
    }
    // The ocean is flat water at 0 with islands above it.
    const HeightField& ocean = terrainHeights(World::Ocean);
    int water = 0, land = 0;
    for (float h : ocean.heights) (h == 0.0f ? water : land) += 1;
    EXPECT_GT(water, land / 2);
    EXPECT_GT(land, 500);
}

// The renderer leaves out the sky that a terrain hides by the highest its surface reaches
// near the eye: a square reported lower than a vertex in it would let the sky be cut where
// the ground does not cover it.
TEST(Meshes, TerrainCeilingIsNeverBelowItsSurface) {
    registerMeshes();
    for (World w : {World::Ocean, World::Snow, World::Desert}) {
        const std::string name = std::string("Terrain") + worldName(w);
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->ground()) << name;
        const auto& v = m->vertices();
        // Squares of several sizes, on and between sample lines, and at the field's edge.
        const struct { float x, z, half; } squares[] = {
            {0, 0, 1}, {12.5f, -12.5f, 0.6f}, {-731, 402, 3}, {1499, 1499, 1}, {-1500, 300, 2}, {333, -1021, 60}};
        for (const auto& q : squares) {
            const float ceiling = m->ground()(q.x - q.half, q.z - q.half, q.x + q.half, q.z + q.half);
            float highest = -1e9f;
            for (const MeshVertex& mv : v)
                if (std::abs(mv.position.x - q.x) <= q.half + 25 && std::abs(mv.position.z - q.z) <= q.half + 25)
                    highest = std::max(highest, mv.position.y);
            for (float fx : {-1.0f, -0.37f, 0.0f, 0.5f, 1.0f})
                for (float fz : {-1.0f, 0.21f, 1.0f})
                    EXPECT_GE(ceiling, terrainHeight(w, q.x + fx * q.half, q.z + fz * q.half) - 1e-3f)
                        << name << " at " << q.x << ", " << q.z;
            // Not loose either: no higher than the vertices of the cells it touches.
            EXPECT_LE(ceiling, highest + 1e-3f) << name << " at " << q.x << ", " << q.z;
        }
    }
}

// The renderer leaves out hidden cells by their vertex ranges: each cell's six vertices
// must be where its grid says, over its square, with its corner samples' heights.
TEST(Meshes, TerrainCellsAreWhereTheirGridSays) {
    registerMeshes();
    for (World w : {World::Ocean, World::Snow, World::Desert}) {
        const std::string name = std::string("Terrain") + worldName(w);
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr);
        const GroundGrid& g = m->groundGrid();
        ASSERT_TRUE(g.valid()) << name;
        ASSERT_GT(g.partCells, 0);
        const int perSide = (g.cells + g.partCells - 1) / g.partCells;
        ASSERT_EQ(m->parts().size(), static_cast<size_t>(perSide * perSide)) << name;
        const auto& v = m->vertices();
        size_t seen = 0;
        for (int iz = 0; iz < g.cells; ++iz)
            for (int ix = 0; ix < g.cells; ++ix) {
                const int px = ix / g.partCells, pz = iz / g.partCells;
                const int width = std::min(g.partCells, g.cells - px * g.partCells);
                const MeshPart& part = m->parts()[static_cast<size_t>(pz * perSide + px)];
                const size_t first = part.first + static_cast<size_t>(((iz % g.partCells) * width + ix % g.partCells) * 6);
                ASSERT_LE(first + 6, static_cast<size_t>(part.first + part.count)) << name;
                for (size_t k = first; k < first + 6; ++k) {
                    const Vec3& p = v[k].position;
                    const float fx = (p.x - g.x0) / g.cell - static_cast<float>(ix), fz = (p.z - g.z0) / g.cell - static_cast<float>(iz);
                    ASSERT_TRUE((std::abs(fx) < 1e-3f || std::abs(fx - 1) < 1e-3f) && (std::abs(fz) < 1e-3f || std::abs(fz - 1) < 1e-3f))
                        << name << " cell " << ix << "," << iz;
                    ASSERT_NEAR(p.y, g.sample(ix + (fx > 0.5f ? 1 : 0), iz + (fz > 0.5f ? 1 : 0)), 1e-3f) << name;
                }
                seen += 6;
            }
        EXPECT_EQ(seen, v.size()) << name;
    }
}

TEST(Meshes, TerrainsComeInCompactPartsThatCoverThemOnce) {
    registerMeshes();
    for (const char* name : {"TerrainOcean", "TerrainSnow", "TerrainDesert"}) {
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr);
        ASSERT_GT(m->parts().size(), 16u) << name;
        uint32_t next = 0;
        for (const MeshPart& p : m->parts()) {
            ASSERT_EQ(p.first, next) << name;
            next += p.count;
            // A part is a patch of ground, not a strip across the field: culling a
            // part outside the view must leave out a real share of the triangles.
            float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
            for (uint32_t v = p.first; v < p.first + p.count; ++v) {
                const Vec3& q = m->vertices()[v].position;
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), z0 = std::min(z0, q.z), z1 = std::max(z1, q.z);
            }
            EXPECT_LE(x1 - x0, 500.0f) << name;
            EXPECT_LE(z1 - z0, 500.0f) << name;
        }
        EXPECT_EQ(next, m->vertices().size()) << name;
    }
}

TEST(Meshes, PackedColoursRoundTrip) {
    const Color c{0.2f, 0.4f, 0.6f, 0.8f};
    const Color back = unpackColor(packColor(c));
    EXPECT_NEAR(back.r, c.r, 1.0f / 255);
    EXPECT_NEAR(back.a, c.a, 1.0f / 255);
    EXPECT_EQ(packColor({2, -1, 1, 1}) & 0xffu, 255u);  // clamped, not wrapped
}

// A level shows one world: no terrain holds its triangles until it is drawn, and the ones
// it remakes then are the ones it was measured with (same count, bounds and parts).
TEST(Meshes, TerrainsWaitWithoutTheirTrianglesAndRemakeTheSameOnes) {
    registerMeshes();
    for (auto [name, w] : {std::pair{"TerrainOcean", World::Ocean}, {"TerrainSnow", World::Snow},
                           {"TerrainDesert", World::Desert}}) {
        SCOPED_TRACE(name);
        auto m = Assets::find<Mesh>(name);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->hasSource());
        m->releaseVertices();  // another test may have read them
        EXPECT_FALSE(m->verticesResident());
        const auto fresh = makeTerrain(w);
        EXPECT_EQ(m->vertexCount(), fresh->vertexCount());
        EXPECT_EQ(m->parts().size(), fresh->parts().size());
        EXPECT_EQ(m->boundsMax(), fresh->boundsMax());
        const auto& v = m->vertices();
        ASSERT_EQ(v.size(), fresh->vertices().size());
        size_t differ = 0;
        for (size_t i = 0; i < v.size(); ++i)
            differ += v[i].position != fresh->vertices()[i].position || v[i].color != fresh->vertices()[i].color;
        EXPECT_EQ(differ, 0u);
        m->releaseVertices();
    }
}

// The kept field is read back only from a file of this program's, for this world, whole:
// another key, another world, a byte changed or a file cut short is made again (and
// replaced), so a run never flies over a stale or broken terrain.
TEST(Meshes, KeptTerrainHeightsAreTheMadeOnesAndNeverStale) {
    test::TempDir dir;
    const std::string path = (dir.path() / "terrain-Snow").string();
    const HeightField made = makeTerrainHeights(World::Snow);
    auto sameAsMade = [&](const HeightField& f) {
        return f.cells == made.cells && f.size == made.size && f.heights.size() == made.heights.size() &&
               std::memcmp(f.heights.data(), made.heights.data(), made.heights.size() * sizeof(float)) == 0;
    };
    auto fileBytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto writeBytes = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };

    // Nothing kept under no key.
    EXPECT_TRUE(sameAsMade(keptTerrainHeights(World::Snow, path, "")));
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_TRUE(sameAsMade(keptTerrainHeights(World::Snow, path, "program A")));
    const std::string kept = fileBytes();
    ASSERT_GT(kept.size(), made.heights.size() * sizeof(float));

    // Read back from the file: the same layout with other heights (and their digest)
    // under the same key comes back as written.
    std::string flat = kept;
    {
        const size_t n = made.heights.size() * sizeof(float);
        const size_t at = flat.size() - n - sizeof(uint64_t);
        for (size_t i = 0; i < made.heights.size(); ++i) {
            const float h = 7.0f;
            std::memcpy(flat.data() + at + i * sizeof(float), &h, sizeof h);
        }
        const uint64_t d = Digest().mix(std::string_view(flat).substr(at, n)).value();
        std::memcpy(flat.data() + at + n, &d, sizeof d);
        writeBytes(flat);
        const HeightField f = keptTerrainHeights(World::Snow, path, "program A");
        ASSERT_EQ(f.heights.size(), made.heights.size());
        EXPECT_TRUE(std::all_of(f.heights.begin(), f.heights.end(), [](float h) { return h == 7.0f; }));
    }

    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* key;
        World world;
    };
    const Case cases[] = {
        {"another program", [] {}, "program B", World::Snow},
        {"another world", [] {}, "program A", World::Desert},
        {"a byte changed", [&] { std::string b = flat; b[b.size() / 2] ^= 0x40; writeBytes(b); }, "program A", World::Snow},
        {"cut short", [&] { writeBytes(flat.substr(0, flat.size() - 9)); }, "program A", World::Snow},
        {"empty", [&] { writeBytes(""); }, "program A", World::Snow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(flat);  // kept by "program A" for the snow, with heights the field does not have
        c.spoil();
        const HeightField f = keptTerrainHeights(c.world, path, c.key);
        const HeightField want = c.world == World::Snow ? made : makeTerrainHeights(c.world);
        ASSERT_EQ(f.heights.size(), want.heights.size());
        EXPECT_EQ(std::memcmp(f.heights.data(), want.heights.data(), want.heights.size() * sizeof(float)), 0);
        // Made again and kept under the key asked for: the next read takes it.
        EXPECT_NE(fileBytes(), flat);
        const HeightField again = keptTerrainHeights(c.world, path, c.key);
        EXPECT_EQ(std::memcmp(again.heights.data(), want.heights.data(), want.heights.size() * sizeof(float)), 0);
    }
}
