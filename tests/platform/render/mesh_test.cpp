#include "platform/render/mesh.h"

#include "platform/core/log.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// A unit triangle in the x-z plane with its corner at `at`.
void tri(MeshBuilder& b, const Vec3& at) { b.triangle(at, at + Vec3(0, 0, 1), at + Vec3(1, 0, 0), Color::white()); }

}  // namespace

TEST(MeshParts, EachPartRunsToTheNextAndHoldsItsOwnTriangles) {
    MeshBuilder b;
    b.startPart();  // at 0: the part that is there anyway
    tri(b, {0, 0, 0});
    tri(b, {0, 0, 10});
    b.startPart();
    tri(b, {100, 0, 0});
    tri(b, {102, 0, 0});
    auto m = b.build();
    ASSERT_EQ(m->parts().size(), 2u);
    EXPECT_EQ(m->parts()[0].first, 0u);
    EXPECT_EQ(m->parts()[0].count, 6u);
    EXPECT_EQ(m->parts()[1].first, 6u);
    EXPECT_EQ(m->parts()[1].count, 6u);
    // Each sphere holds its part's vertices and is far smaller than the mesh's.
    for (const MeshPart& p : m->parts()) {
        for (uint32_t v = p.first; v < p.first + p.count; ++v)
            EXPECT_LE(glm::length(m->vertices()[v].position - p.center), p.radius + 1e-4f);
        EXPECT_LT(p.radius, m->boundingRadius() / 4);
    }
}

TEST(MeshParts, StartsOffATriangleOutOfOrderOrPastTheEndAreDropped) {
    std::vector<MeshVertex> v(12);
    for (size_t i = 0; i < v.size(); ++i) v[i].position = Vec3(static_cast<float>(i), 0, 0);
    struct Case {
        std::vector<uint32_t> starts;
        std::vector<uint32_t> firsts;  // of the parts made; empty: no parts
    };
    const Case cases[] = {
        {{}, {}},
        {{0}, {}},                // one part is the whole mesh
        {{4}, {}},                // not on a triangle
        {{6, 3}, {0, 6}},         // 3 comes after 6: dropped
        {{3, 3, 9}, {0, 3, 9}},   // repeated
        {{0, 6, 12, 15}, {0, 6}}, // at or past the end
    };
    for (const Case& c : cases) {
        Mesh m(v, c.starts);
        std::vector<uint32_t> firsts;
        uint32_t covered = 0;
        for (const MeshPart& p : m.parts()) {
            firsts.push_back(p.first);
            covered += p.count;
        }
        EXPECT_EQ(firsts, c.firsts) << "starts of " << c.starts.size();
        if (!firsts.empty()) {
            EXPECT_EQ(covered, 12u);
        }
    }
}

namespace {

// Two parts of two triangles each, the same every time it is built.
std::shared_ptr<Mesh> twoParts() {
    MeshBuilder b;
    tri(b, {0, 0, 0});
    tri(b, {0, 0, 10});
    b.startPart();
    tri(b, {100, 0, 0});
    tri(b, {102, 0, 0});
    return b.build();
}

}  // namespace

TEST(MeshSource, AReleasedMeshKeepsWhatTheRendererNeedsAndRemakesItsTrianglesOnce) {
    auto m = twoParts();
    const std::vector<MeshVertex> before = m->vertices();
    int made = 0;
    m->setSource([&made] {
        ++made;
        return twoParts();
    });
    m->releaseVertices();
    EXPECT_FALSE(m->verticesResident());
    // Culling and drawing read these without the triangles.
    EXPECT_EQ(m->vertexCount(), 12u);
    EXPECT_EQ(m->triangleCount(), 4u);
    EXPECT_EQ(m->parts().size(), 2u);
    EXPECT_GT(m->boundingRadius(), 50.0f);
    EXPECT_EQ(made, 0);

    const auto& again = m->vertices();
    ASSERT_EQ(again.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(again[i].position, before[i].position) << i;
        EXPECT_EQ(again[i].color, before[i].color) << i;
    }
    m->vertices();
    EXPECT_EQ(made, 1);  // kept once remade, until released again
}

TEST(MeshSource, WithoutASourceTheTrianglesStay) {
    auto m = twoParts();
    m->releaseVertices();
    EXPECT_TRUE(m->verticesResident());
    EXPECT_EQ(m->vertices().size(), 12u);
}

TEST(MeshSource, ASourceThatMakesAnotherMeshLeavesAnEmptyMeshAndAnError) {
    struct Case {
        const char* name;
        Mesh::Source source;
    };
    const Case cases[] = {
        {"fewer triangles", [] { MeshBuilder b; tri(b, {0, 0, 0}); return b.build(); }},
        {"nothing", [] { return std::shared_ptr<Mesh>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearEntries();
        auto m = twoParts();
        m->setSource(c.source);
        m->releaseVertices();
        EXPECT_TRUE(m->vertices().empty());
        EXPECT_EQ(m->vertexCount(), 0u);  // the renderer leaves it out, never reads past the end
        EXPECT_TRUE(test::TestWorld::loggedError("remade with"));
    }
}
