#include "support/test_world.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// World values straight from the locals up the chain, kept nowhere.
Vec3 chainPoint(const SceneObject* o, Vec3 p) {
    for (; o; o = o->parent()) {
        const Transform& t = o->transform();
        p = t.localPosition() + t.localRotation() * (t.localScale() * p);
    }
    return p;
}
Vec3 chainPosition(const SceneObject& o) {
    return o.parent() ? chainPoint(o.parent(), o.transform().localPosition()) : o.transform().localPosition();
}
Quat chainRotation(const SceneObject& o) {
    return o.parent() ? math::normalize(chainRotation(*o.parent()) * o.transform().localRotation())
                      : o.transform().localRotation();
}
Vec3 chainScale(const SceneObject& o) {
    return o.parent() ? chainScale(*o.parent()) * o.transform().localScale() : o.transform().localScale();
}

// World values are kept between writes. Whatever is written, moved or re-parented,
// in whatever order with reads in between, every object must read exactly what its
// chain of local values gives at that moment.
TEST(TransformWorldValues, AlwaysMatchTheChainThroughWritesAndReparenting) {
    TestWorld w;
    std::vector<SceneObject*> objs;
    objs.push_back(&w.object("root"));
    for (int i = 1; i < 12; ++i) objs.push_back(&w.object("o" + std::to_string(i), objs[(i - 1) / 2]));
    std::mt19937 rng(7);
    auto pick = [&] { return objs[std::uniform_int_distribution<size_t>(0, objs.size() - 1)(rng)]; };
    auto num = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto vec = [&](float lo, float hi) { return Vec3{num(lo, hi), num(lo, hi), num(lo, hi)}; };

    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        SceneObject* o = pick();
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0: o->transform().setLocalPosition(vec(-10, 10)); break;
        case 1: o->transform().setLocalRotation(math::euler(vec(-180, 180))); break;
        case 2: o->transform().setLocalScale(vec(0.5f, 2)); break;
        case 3: o->transform().setPosition(vec(-10, 10)); break;
        case 4: o->transform().rotate(vec(-30, 30), Space::World); break;
        case 5: {
            SceneObject* to = pick();
            if (to != o && !to->isChildOf(o)) o->setParent(to, step % 2 == 0);
            break;
        }
        case 6: o->setParent(nullptr, true); break;
        case 8:  // back to no offset, turn or scale of its own (a pass-through link in the chain)
            o->transform().setLocalPosition({0, 0, 0});
            o->transform().setLocalRotation(Quat(1, 0, 0, 0));
            o->transform().setLocalScale({1, 1, 1});
            break;
        case 7: {
            const Vec3 p = vec(-10, 10);
            const Quat q = math::euler(vec(-180, 180));
            o->transform().setPositionAndRotation(p, q);
            ASSERT_LT(glm::length(o->transform().position() - p), 1e-3f);
            ASSERT_TRUE(math::approxEqual(o->transform().rotation(), q));
            break;
        }
        default: break;  // reads only
        }
        // Read a few, not all: what is left unread must also come out right later.
        for (int r = 0; r < 3; ++r) {
            SceneObject* q = pick();
            ASSERT_EQ(q->transform().position(), chainPosition(*q)) << q->path();
            ASSERT_EQ(q->transform().rotation(), chainRotation(*q)) << q->path();
            ASSERT_EQ(q->transform().lossyScale(), chainScale(*q)) << q->path();
            const Vec3 probe{1.5f, -2, 0.25f};
            ASSERT_EQ(q->transform().transformPoint(probe), chainPoint(q, probe)) << q->path();
            const Vec3 back = q->transform().inverseTransformPoint(q->transform().transformPoint(probe));
            ASSERT_LT(glm::length(back - probe), 1e-3f) << q->path();
        }
    }
}

// A child's world place follows a grandparent's write even when the child was read
// just before and its parent was not read at all.
TEST(TransformWorldValues, AGrandparentsWriteReachesAChildReadBefore) {
    TestWorld w;
    auto& a = w.object("a");
    auto& b = w.object("b", &a);
    auto& c = w.object("c", &b);
    c.transform().setLocalPosition({0, 0, 1});
    EXPECT_EQ(c.transform().position(), (Vec3{0, 0, 1}));
    a.transform().setLocalPosition({5, 0, 0});
    a.transform().setLocalRotation(math::euler({0, 90, 0}));
    Vec3 p = c.transform().position();
    EXPECT_NEAR(p.x, 6, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_NEAR(c.transform().forward().x, 1, 1e-5);
}

}  // namespace
