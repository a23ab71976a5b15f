#include "platform/render/mesh.h"

#include "platform/core/log.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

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

// A terrain of a world the run never shows is never made: a deferred mesh calls its
// source at the first question about it (any of them), once, and answers as the mesh
// the source makes; it can then be released and remade like any mesh with a source.
TEST(MeshSource, ADeferredMeshIsMadeAtTheFirstQuestionOnceAndAnswersAsItsSourcesMesh) {
    auto make = [] {
        MeshBuilder b;
        b.startPart();
        tri(b, {0, 0, 0});
        b.startPart();
        tri(b, {5, 2, 5});
        return b.build();
    };
    const auto direct = make();
    using Ask = std::function<void(const Mesh&)>;
    const std::pair<const char*, Ask> questions[] = {
        {"vertex count", [](const Mesh& m) { (void)m.vertexCount(); }},
        {"bounds", [](const Mesh& m) { (void)m.boundsMax(); }},
        {"centre", [](const Mesh& m) { (void)m.boundsCenter(); }},
        {"radius", [](const Mesh& m) { (void)m.boundingRadius(); }},
        {"parts", [](const Mesh& m) { (void)m.parts(); }},
        {"vertices", [](const Mesh& m) { (void)m.vertices(); }},
    };
    for (const auto& [what, ask] : questions) {
        SCOPED_TRACE(what);
        int calls = 0;
        auto m = Mesh::deferred([&] {
            ++calls;
            return make();
        });
        EXPECT_FALSE(m->isMade());
        EXPECT_FALSE(m->verticesResident());
        m->releaseVertices();  // nothing to drop yet
        EXPECT_EQ(calls, 0);
        ask(*m);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(m->isMade());
        EXPECT_EQ(m->vertexCount(), direct->vertexCount());
        EXPECT_EQ(m->boundsMin(), direct->boundsMin());
        EXPECT_EQ(m->boundsCenter(), direct->boundsCenter());
        EXPECT_EQ(m->boundingRadius(), direct->boundingRadius());
        ASSERT_EQ(m->parts().size(), direct->parts().size());
        EXPECT_EQ(m->parts()[1].first, direct->parts()[1].first);
        EXPECT_EQ(m->vertices().size(), direct->vertices().size());
        EXPECT_EQ(calls, 1);
        m->releaseVertices();
        EXPECT_EQ(m->vertices()[3].position, direct->vertices()[3].position);  // remade from the source
        EXPECT_EQ(calls, 2);
    }
    // A source that makes nothing leaves an empty mesh, not a crash.
    auto none = Mesh::deferred([] { return std::shared_ptr<Mesh>(); });
    EXPECT_EQ(none->vertexCount(), 0u);
    EXPECT_TRUE(none->parts().empty());
}
