// Scene::nearTag (the tag's spatial grid) against a walk of the tag's whole list, on
// seeded crowds: the same objects within every radius, in the same order, while the
// crowd moves, moves under a parent, changes tag, goes inactive and is destroyed.

#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// What every caller does with the answer: keep those within `radius`, as the walk would.
std::vector<SceneObject*> within(const std::vector<SceneObject*>& list, const Vec3& c, float radius) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : list)
        if (math::distance(o->transform().position(), c) <= radius) out.push_back(o);
    return out;
}

std::vector<std::string> names(const std::vector<SceneObject*>& list) {
    std::vector<std::string> out;
    for (const SceneObject* o : list) out.push_back(o->name());
    return out;
}

struct Crowd : TestWorld {
    explicit Crowd(uint64_t seed) : TestWorld(seed) {}
    std::vector<SceneObject*> members;
    SceneObject* group = nullptr;  // a moving parent with some of the crowd under it

    void build(int n, float spread, bool edges) {
        group = &object("Group");
        group->transform().setPosition({30, 0, -50});
        for (int i = 0; i < n; ++i) {
            SceneObject& o = object(fmt::format("m{}", i), i % 5 == 0 ? group : nullptr);
            o.setTag(i % 7 == 0 ? "Other" : "Enemy");
            Vec3 p{Random::range(-spread, spread), Random::range(0.0f, 600.0f), Random::range(-spread, spread)};
            // On the column lines exactly (multiples of the column size), and just either side.
            if (edges && i % 3 == 0) {
                const float k = SpatialGrid::kColumn * static_cast<float>(Random::range(-3, 4));
                p.x = k + (i % 2 ? 0.0f : 1e-3f * static_cast<float>(Random::range(-1, 2)));
            }
            o.transform().setPosition(p);
            members.push_back(&o);
        }
    }

    // Many questions; each must give what the walk gives.
    void expectSameAsWalk(const char* when, float spread) {
        for (int q = 0; q < 60; ++q) {
            const Vec3 c{Random::range(-spread, spread), Random::range(0.0f, 600.0f), Random::range(-spread, spread)};
            const float radii[] = {0.0f, 1.0f, SpatialGrid::kColumn, Random::range(10.0f, 2000.0f), 1e6f};
            for (float r : radii) {
                std::vector<SceneObject*> got;
                scene().nearTag("Enemy", c, r, got);
                const auto walk = within(scene().findObjectsWithTag("Enemy"), c, r);
                ASSERT_EQ(names(within(got, c, r)), names(walk)) << when << ", radius " << r;
                for (const SceneObject* o : got) ASSERT_TRUE(o->compareTag("Enemy")) << when;
            }
        }
    }
};

TEST(SpatialGrid, AnswersAsAWalkOfTheWholeListOnSeededCrowds) {
    struct Case {
        const char* name;
        uint64_t seed;
        int n;
        float spread;  // metres either side of the origin
        bool edges;    // many on column lines
    };
    const Case cases[] = {
        {"a wide battle", 3, 400, 6000.0f, false},
        {"all in one column", 5, 120, 150.0f, false},
        {"on the column lines", 7, 200, 1500.0f, true},
        {"a handful", 9, 6, 3000.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Crowd w(k.seed);
        w.build(k.n, k.spread, k.edges);
        w.expectSameAsWalk("as placed", k.spread);

        // Everyone moves, the group's parent too (its children move without a write of their own).
        for (SceneObject* o : w.members)
            if (Random::range(0, 3) == 0) o->transform().setPosition(o->transform().position() + Vec3(Random::range(-900.0f, 900.0f), 0, Random::range(-900.0f, 900.0f)));
        w.group->transform().setPosition({-700, 10, 420});
        w.expectSameAsWalk("after moving", k.spread);

        // Come and go: a new one, a retag each way, one put away, one destroyed (still in
        // the list until the frame ends), one out of the scene.
        SceneObject& late = w.object("late");
        late.setTag("Enemy");
        late.transform().setPosition({10, 20, 30});
        w.members[1]->setTag("Other");
        w.members[0]->setTag("Enemy");
        if (k.n > 3) w.members[3]->setActive(false);
        if (k.n > 4) w.scene().destroy(w.members[4]);
        w.expectSameAsWalk("after comings and goings", k.spread);
        w.step();
        w.expectSameAsWalk("after the frame's end", k.spread);
    }
}

TEST(SpatialGrid, PlacesThatAreNotFiniteComeWithEveryAnswerAsInTheWalk) {
    Crowd w(11);
    SceneObject& lost = w.object("lost");
    lost.setTag("Enemy");
    lost.transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    SceneObject& far = w.object("far");
    far.setTag("Enemy");
    far.transform().setPosition({std::numeric_limits<float>::infinity(), 0, 0});
    SceneObject& here = w.object("here");
    here.setTag("Enemy");
    here.transform().setPosition({5, 0, 5});
    std::vector<SceneObject*> got;
    w.scene().nearTag("Enemy", {0, 0, 0}, 50.0f, got);
    EXPECT_EQ(names(got), (std::vector<std::string>{"lost", "far", "here"}));
    // A centre or radius that is not a number: every one, in order.
    w.scene().nearTag("Enemy", {std::nanf(""), 0, 0}, 50.0f, got);
    EXPECT_EQ(got.size(), 3u);
    w.scene().nearTag("Enemy", {0, 0, 0}, std::nanf(""), got);
    EXPECT_EQ(got.size(), 3u);
    // Found again once it has a place.
    lost.transform().setPosition({2000, 0, 0});
    w.scene().nearTag("Enemy", {0, 0, 0}, 50.0f, got);
    EXPECT_EQ(names(got), (std::vector<std::string>{"far", "here"}));
    w.scene().nearTag("Missing", {0, 0, 0}, 50.0f, got);
    EXPECT_TRUE(got.empty());
}

TEST(SpatialGrid, LiveCountLeavesOutTheDestroyedUntilTheyGo) {
    Crowd w(13);
    w.build(30, 500.0f, false);
    const size_t all = w.scene().countWithTag("Enemy");
    size_t destroyed = 0;
    for (SceneObject* o : w.members)
        if (o->compareTag("Enemy") && destroyed < 4) {
            w.scene().destroy(o);
            w.scene().destroy(o);  // twice is harmless
            ++destroyed;
        }
    EXPECT_EQ(w.scene().countWithTag("Enemy"), all);
    EXPECT_EQ(w.scene().countLiveWithTag("Enemy"), all - 4);
    w.step();
    EXPECT_EQ(w.scene().countWithTag("Enemy"), all - 4);
    EXPECT_EQ(w.scene().countLiveWithTag("Enemy"), all - 4);
}

}  // namespace
