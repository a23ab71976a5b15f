#include "platform/physics/collider.h"
#include "platform/physics/physics_registration.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Keeps every contact and trigger entry its object is told about.
class ContactLog : public Component {
public:
    std::vector<Contact> contacts;
    std::vector<Contact> triggers;
    void onContact(const Contact& c) override { contacts.push_back(c); }
    void onTriggerEnter(const Contact& c) override { triggers.push_back(c); }
};

// Destroys its own object on its first contact; counts contacts in a counter
// that outlives it.
int g_selfDestructHits = 0;
class SelfDestruct : public Component {
public:
    void onContact(const Contact&) override {
        ++g_selfDestructHits;
        Scene::current().destroy(&object());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    TestWorld world;
    PhysicsWorld physics{world.engine()};

    SceneObject& staticBox(const std::string& name, Vec3 pos, Vec3 size) {
        auto& o = world.object(name);
        o.transform().setPosition(pos);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
    SceneObject& ground() { return staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40}); }

    // Moving bodies made by ball() and body() are projectiles when this is set.
    bool projectiles = false;

    Rigidbody& body(SceneObject& o, bool gravity = true) {
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = gravity;
        rb.isProjectile = projectiles;
        return rb;
    }
    SceneObject& ball(const std::string& name, Vec3 pos, float radius = 0.5f, bool gravity = true) {
        auto& o = world.object(name);
        o.transform().setPosition(pos);
        body(o, gravity);
        o.addComponent<SphereCollider>().radius = radius;
        return o;
    }
};

// The same cases for a body Bullet moves and for a projectile, which sweeps its own
// path: what they stop at and what they are told must not differ.
class BodyKindTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {
protected:
    BodyKindTest() { projectiles = GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Kinds, BodyKindTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Projectile" : "Solver"; });

TEST_P(BodyKindTest, ContactBeginsOncePerPairAndNotWhileResting) {
    auto& g = ground();
    auto& gLog = g.addComponent<ContactLog>();
    auto& box = world.object("Box");
    box.transform().setPosition({0, 3, 0});
    body(box);
    box.addComponent<BoxCollider>();
    auto& bLog = box.addComponent<ContactLog>();

    world.stepSeconds(3.0);  // fall about 2.5 m, then rest for over 2 s

    ASSERT_EQ(bLog.contacts.size(), 1u);
    ASSERT_EQ(gLog.contacts.size(), 1u);
    EXPECT_EQ(bLog.contacts[0].object.get(), &g);
    EXPECT_EQ(gLog.contacts[0].object.get(), &box);
    EXPECT_EQ(gLog.contacts[0].body.get(), box.getComponent<Rigidbody>());
    EXPECT_EQ(bLog.contacts[0].body.get(), nullptr);
    // Normal points from the other side towards the receiver.
    EXPECT_GT(bLog.contacts[0].normal.y, 0.9f);
    EXPECT_LT(gLog.contacts[0].normal.y, -0.9f);
    // It hit the ground falling (about sqrt(2 g 2.5) = 7 m/s).
    EXPECT_LT(bLog.contacts[0].relativeVelocity.y, -5.0f);
    EXPECT_NEAR(bLog.contacts[0].point.y, 0.0f, 0.1f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
    EXPECT_TRUE(bLog.triggers.empty());
}

TEST_P(BodyKindTest, TriggerEntryGoesToBothSidesOnceAndDoesNotPush) {
    auto& zone = staticBox("Zone", {0, 0, 5}, {4, 4, 4});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    auto& zLog = zone.addComponent<ContactLog>();
    auto& b = ball("Ball", {0, 0, 0}, 0.5f, false);
    b.getComponent<Rigidbody>()->setVelocity({0, 0, 5});
    auto& bLog = b.addComponent<ContactLog>();

    world.stepSeconds(2.0);  // from z 0 to 10, through the whole zone

    ASSERT_EQ(zLog.triggers.size(), 1u);
    ASSERT_EQ(bLog.triggers.size(), 1u);
    EXPECT_EQ(zLog.triggers[0].object.get(), &b);
    EXPECT_EQ(bLog.triggers[0].object.get(), &zone);
    EXPECT_EQ(bLog.triggers[0].collider.get(), zone.getComponent<BoxCollider>());
    EXPECT_TRUE(zLog.contacts.empty());
    EXPECT_TRUE(bLog.contacts.empty());
    EXPECT_NEAR(b.transform().position().z, 10.0f, 0.01f);
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().z, 5.0f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyEntersStaticTrigger) {
    auto& zone = staticBox("Zone", {0, 0, 5}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    auto& zLog = zone.addComponent<ContactLog>();
    auto& k = ball("Mover", {0, 0, 0}, 0.5f, false);
    k.getComponent<Rigidbody>()->isKinematic = true;
    for (int i = 0; i < 50; ++i) {
        k.transform().setPosition({0, 0, 0.2f * i});
        world.step();
    }
    EXPECT_EQ(zLog.triggers.size(), 1u);
    // A kinematic body reads the velocity of its scripted motion: 0.2 m per 0.02 s.
    EXPECT_NEAR(k.getComponent<Rigidbody>()->velocity().z, 10.0f, 0.01f);
}

// A small fast projectile must stop at a thin wall and report the hit, not
// jump across it in one step.
TEST_P(BodyKindTest, FastBulletDoesNotPassAThinWall) {
    for (float speed : {80.0f, 200.0f, 600.0f}) {
        SCOPED_TRACE(speed);
        auto& wall = staticBox("Wall", {0, 0, 0}, {10, 10, 0.1f});
        auto& wLog = wall.addComponent<ContactLog>();
        auto& bullet = ball("Bullet", {0, 0, -6}, 0.05f, false);
        bullet.getComponent<Rigidbody>()->mass = 0.01f;
        bullet.getComponent<Rigidbody>()->setVelocity({0, 0, speed});
        auto& bLog = bullet.addComponent<ContactLog>();
        float furthest = -10.0f;
        for (int i = 0; i < 10; ++i) {
            world.step();
            furthest = std::max(furthest, bullet.transform().position().z);
        }
        EXPECT_LT(furthest, 0.05f);
        EXPECT_EQ(bLog.contacts.size(), 1u);
        EXPECT_EQ(wLog.contacts.size(), 1u);
        world.scene().destroy(&wall);
        world.scene().destroy(&bullet);
        world.step();
    }
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_EQ(physics.colliderCount(), 0u);
}

// The stop is for what the round would hit: it flies on through a trigger zone and
// through a wall it is told to ignore, and stops at the wall after them. (A zone
// thinner than a step is crossed unseen, as with any discrete test.)
TEST_P(BodyKindTest, AFastRoundStopsAtTheFirstWallItWouldHitNotAtZonesOrIgnoredWalls) {
    auto& zone = staticBox("Zone", {0, 0, 5}, {10, 10, 0.1f});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    auto& ignored = staticBox("Ignored", {0, 0, 10}, {10, 10, 0.1f});
    auto& wall = staticBox("Wall", {0, 0, 20}, {10, 10, 0.1f});
    auto& wLog = wall.addComponent<ContactLog>();
    auto& round = ball("Round", {0, 0, -6}, 0.05f, false);
    round.getComponent<Rigidbody>()->mass = 0.01f;
    round.getComponent<Rigidbody>()->setVelocity({0, 0, 600});  // 12 units a step
    auto& rLog = round.addComponent<ContactLog>();
    physics.ignoreCollision(round.getComponent<SphereCollider>(), ignored.getComponent<BoxCollider>());
    float furthest = -10.0f;
    for (int i = 0; i < 10; ++i) {
        world.step();
        furthest = std::max(furthest, round.transform().position().z);
    }
    EXPECT_GT(furthest, 19.0f);
    EXPECT_LT(furthest, 20.05f);
    ASSERT_EQ(rLog.contacts.size(), 1u);
    EXPECT_EQ(rLog.contacts[0].object.get(), &wall);
    EXPECT_EQ(wLog.contacts.size(), 1u);
}

TEST_F(PhysicsTest, RaycastReturnsTheFirstHit) {
    auto& near = staticBox("Near", {0, 0, 10}, {2, 2, 2});
    staticBox("Far", {0, 0, 20}, {2, 2, 2});
    auto& zone = staticBox("Zone", {0, 0, 5}, {2, 2, 2});
    zone.getComponent<BoxCollider>()->isTrigger = true;

    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 2}, hit, 100.0f));
    EXPECT_EQ(hit.object, &near);
    EXPECT_EQ(hit.collider, near.getComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    // Triggers only when asked for.
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, QueryTriggers::Collide));
    EXPECT_EQ(hit.object, &zone);
    // Too short, wrong way, no direction.
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 8.9f));
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, -1}, hit, 100.0f));
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 0}, hit, 100.0f));
    // An object being destroyed this frame is passed through.
    world.scene().destroy(&near);
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(hit.object->name(), "Far");
}

// Boxes are met where they stand, turned or as parts of a body, and a ray that
// starts inside one does not see it.
TEST_F(PhysicsTest, RaysMeetTurnedBoxesAndTheRightPartOfABody) {
    auto& turned = staticBox("Turned", {0, 0, 10}, {2, 2, 2});
    turned.transform().setRotation(math::euler(0, 45, 0));
    auto& body = world.object("Body");
    body.transform().setPosition({20, 0, 0});
    body.addComponent<Rigidbody>().isKinematic = true;
    body.addComponent<BoxCollider>();
    auto& part = world.object("Part", &body);
    part.transform().setLocalPosition({0, 0, 5});
    part.addComponent<BoxCollider>();
    world.step();

    struct Case {
        Vec3 from, dir;
        SceneObject* want;
        Collider* collider;
        float distance;
        Vec3 normal;
    };
    const float s = std::sqrt(0.5f);
    for (const Case& c : {
             Case{{0, 0, 0}, {0, 0, 1}, &turned, turned.getComponent<BoxCollider>(), 10 - std::sqrt(2.0f), {0, 0, 0}},
             Case{{0, 0, 5}, {1, 0, 0}, &part, part.getComponent<BoxCollider>(), 19.5f, {-1, 0, 0}},
             Case{{0, 0, 0}, {1, 0, 0}, &body, body.getComponent<BoxCollider>(), 19.5f, {-1, 0, 0}},
             Case{{20, 0, 0}, {0, 0, 1}, &part, part.getComponent<BoxCollider>(), 4.5f, {0, 0, -1}},  // from inside
             Case{{3, 0, 13}, {-1, 0, -1}, &turned, turned.getComponent<BoxCollider>(), std::sqrt(18.0f) - 1, {s, 0, s}},
         }) {
        SCOPED_TRACE(c.want->name() + " from " + std::to_string(c.from.x) + " " + std::to_string(c.from.z));
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(c.from, c.dir, hit, 100.0f));
        EXPECT_EQ(hit.object, c.want);
        EXPECT_EQ(hit.collider, c.collider);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        if (c.normal != Vec3(0)) {
            EXPECT_NEAR(math::dot(hit.normal, c.normal), 1.0f, 1e-3f);
        }
    }
}

// A round's sphere meets what passes within its radius of its centre's path.
TEST_F(PhysicsTest, AProjectileMeetsABoxItsSphereGrazes) {
    struct Case {
        float radius;
        bool hits;
    };
    for (const Case& c : {Case{0.25f, true}, Case{0.1f, false}}) {
        SCOPED_TRACE(c.radius);
        auto& box = staticBox("Box", {0, 0, 10}, {2, 2, 2});
        box.transform().setRotation(math::euler(0, 0, 90));  // a quarter turn: the same faces
        auto& bLog = box.addComponent<ContactLog>();
        projectiles = true;
        auto& round = ball("Round", {1.2f, 0, 0}, c.radius, false);  // its path 0.2 beside the +x face
        round.getComponent<Rigidbody>()->setVelocity({0, 0, 400});
        world.step(4);
        EXPECT_EQ(bLog.contacts.size(), c.hits ? 1u : 0u);
        if (c.hits) {
            // It stops with its sphere on the face's plane (the box grown by the radius,
            // its edges square: 0.1 early here, against a true sphere's 8.85).
            ASSERT_EQ(bLog.contacts.size(), 1u);
            EXPECT_NEAR(bLog.contacts[0].point.z, 9.0f, 1e-3f);
            EXPECT_NEAR(round.transform().position().z, 8.75f, 0.01f);
        }
        world.scene().destroy(&box);
        world.scene().destroy(&round);
        world.step();
    }
}

// Looking for the ground: bodies (moving or kinematic) in the way are passed through,
// colliders of their own are not, whatever they are tagged.
TEST_F(PhysicsTest, ASceneryRaySkipsEveryBody) {
    auto& g = ground();
    auto& jet = ball("Jet", {0, 5, 0}, 1.0f, false);
    auto& lift = ball("Lift", {0, 3, 0}, 0.5f, false);
    lift.getComponent<Rigidbody>()->isKinematic = true;
    world.step();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f));
    EXPECT_EQ(hit.object, &jet);
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f, QueryTriggers::Ignore, QueryBodies::Scenery));
    EXPECT_EQ(hit.object, &g);
    EXPECT_EQ(hit.rigidbody, nullptr);
    auto& roof = staticBox("Roof", {0, 8, 0}, {2, 0.2f, 2});
    ASSERT_TRUE(physics::raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f, QueryTriggers::Ignore, QueryBodies::Scenery));
    EXPECT_EQ(hit.object, &roof);
}

// A crowd of spheres, static and moving, some rays starting inside one: every
// ray must report the nearest sphere it crosses, worked out by hand, however
// the broadphase happens to order them.
TEST_F(PhysicsTest, RaysInACrowdReportTheNearestSphere) {
    struct Ball {
        Vec3 c;
        float r;
        SceneObject* o;
    };
    std::vector<Ball> balls;
    Random::seed(5);
    for (int i = 0; i < 300; ++i) {
        Vec3 c{Random::range(-60.0f, 60.0f), Random::range(-20.0f, 20.0f), Random::range(-60.0f, 60.0f)};
        float r = Random::range(0.2f, 3.0f);
        auto& o = world.object("B" + std::to_string(i));
        o.transform().setPosition(c);
        if (i % 2) {
            auto& rb = o.addComponent<Rigidbody>();
            rb.useGravity = false;
            rb.isKinematic = true;
        }
        o.addComponent<SphereCollider>().radius = r;
        balls.push_back({c, r, &o});
    }
    world.step();
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        Vec3 from{Random::range(-70.0f, 70.0f), Random::range(-25.0f, 25.0f), Random::range(-70.0f, 70.0f)};
        Vec3 dir = math::normalize(Vec3{Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f)});
        float len = k % 3 ? 300.0f : 40.0f;
        float best = len;
        SceneObject* want = nullptr;
        for (const Ball& b : balls) {
            Vec3 m = from - b.c;
            float bq = math::dot(m, dir), cq = math::dot(m, m) - b.r * b.r;
            if (cq <= 0.0f) continue;  // starts inside: Bullet's rays leave spheres unseen
            float disc = bq * bq - cq;
            if (disc < 0.0f || bq > 0.0f) continue;
            float t = -bq - std::sqrt(disc);
            if (t < best) {
                best = t;
                want = b.o;
            }
        }
        RaycastHit hit;
        bool got = physics.raycast(from, dir, hit, len);
        if (!want) {
            EXPECT_FALSE(got) << hit.object->name();
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.object, want) << hit.object->name() << " vs " << want->name();
        EXPECT_NEAR(hit.distance, best, 0.05f);  // Bullet casts against the sphere with a small margin
    }
}

TEST_F(PhysicsTest, OverlapSphereFindsEveryColliderInside) {
    auto& a = staticBox("A", {3, 0, 0}, {1, 1, 1});
    auto& body = ball("Body", {0, 0, -4}, 0.5f, false);
    auto& part = world.object("Part", &body);
    part.transform().setLocalPosition({0, 0, 1});
    part.addComponent<BoxCollider>();
    auto& zone = staticBox("Zone", {0, 3, 0}, {1, 1, 1});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    staticBox("Outside", {0, 0, 30}, {1, 1, 1});

    auto found = physics.overlapSphere({0, 0, 0}, 4.0f);
    auto has = [&](Component* c) { return std::find(found.begin(), found.end(), c) != found.end(); };
    EXPECT_EQ(found.size(), 4u);
    EXPECT_TRUE(has(a.getComponent<BoxCollider>()));
    EXPECT_TRUE(has(body.getComponent<SphereCollider>()));
    EXPECT_TRUE(has(part.getComponent<BoxCollider>()));
    EXPECT_TRUE(has(zone.getComponent<BoxCollider>()));

    EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 4.0f, QueryTriggers::Ignore).size(), 3u);
    EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, 0.0f).empty());
    world.scene().destroy(&body);
    EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 4.0f).size(), 2u);
}

TEST_F(PhysicsTest, ChildColliderMovesWithTheParentBody) {
    auto& g = ground();
    auto& gLog = g.addComponent<ContactLog>();
    auto& plane = world.object("Plane");
    plane.transform().setPosition({0, 5, 0});
    auto& rb = plane.addComponent<Rigidbody>();
    auto& pLog = plane.addComponent<ContactLog>();
    auto& wing = world.object("Wing", &plane);
    wing.transform().setLocalPosition({0, -1, 0});
    auto& box = wing.addComponent<BoxCollider>();
    auto& wLog = wing.addComponent<ContactLog>();

    world.stepSeconds(3.0);

    EXPECT_EQ(box.attachedRigidbody(), &rb);
    EXPECT_EQ(physics.bodyCount(), 1u);
    // The body rests on the wing's box: its origin 1 m above the box centre.
    EXPECT_NEAR(plane.transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(wing.transform().localPosition().y, -1.0f, 1e-5f);
    // The collider's object and the body's object both hear of it, once.
    ASSERT_EQ(wLog.contacts.size(), 1u);
    ASSERT_EQ(pLog.contacts.size(), 1u);
    ASSERT_EQ(gLog.contacts.size(), 1u);
    EXPECT_EQ(gLog.contacts[0].collider.get(), &box);
    EXPECT_EQ(gLog.contacts[0].object.get(), &wing);
    EXPECT_EQ(gLog.contacts[0].body.get(), &rb);

    // Rays name the child collider and its body.
    auto& nose = world.object("Nose", &plane);
    nose.transform().setLocalPosition({0, 0, 3});
    auto& noseBox = nose.addComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 10, 3}, {0, -1, 0}, hit, 20.0f));
    EXPECT_EQ(hit.collider, &noseBox);
    EXPECT_EQ(hit.rigidbody, &rb);
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f));
    EXPECT_EQ(hit.collider, &box);

    // Without its body the collider becomes scenery of its own.
    rb.setEnabled(false);
    world.step();
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_P(BodyKindTest, IgnoredPairsPassThroughEachOther) {
    auto& g = ground();
    auto& gLog = g.addComponent<ContactLog>();
    auto& b = ball("Ball", {0, 2, 0});
    auto& bLog = b.addComponent<ContactLog>();
    physics.ignoreCollision(b.getComponent<SphereCollider>(), g.getComponent<BoxCollider>());
    EXPECT_TRUE(physics.collisionIgnored(g.getComponent<BoxCollider>(), b.getComponent<SphereCollider>()));

    world.stepSeconds(1.0);
    EXPECT_LT(b.transform().position().y, -1.0f);
    EXPECT_TRUE(bLog.contacts.empty());
    EXPECT_TRUE(gLog.contacts.empty());

    // Lifting it makes them collide again; a destroyed collider's pairs are dropped.
    auto& other = ball("Other", {5, 2, 0});
    physics.ignoreCollision(other.getComponent<SphereCollider>(), g.getComponent<BoxCollider>());
    physics.ignoreCollision(other.getComponent<SphereCollider>(), g.getComponent<BoxCollider>(), false);
    world.stepSeconds(1.0);
    EXPECT_NEAR(other.transform().position().y, 0.5f, 0.05f);
    world.scene().destroy(&b);
    world.step();
    EXPECT_FALSE(physics.collisionIgnored(g.getComponent<BoxCollider>(), other.getComponent<SphereCollider>()));
}

// A shooter ignores each of its rounds. Freeing rounds must drop only their own
// pairs; freeing the shooter drops the rest, and whatever is spawned into the
// freed memory starts with no pairs.
TEST_F(PhysicsTest, DestroyedCollidersDropOnlyTheirOwnIgnorePairs) {
    auto& shooter = staticBox("Shooter", {0, 0, 0}, {2, 2, 2});
    auto* gun = shooter.getComponent<BoxCollider>();
    auto& tpl = world.scene().createTemplate("Round");
    tpl.addComponent<Rigidbody>().useGravity = false;
    tpl.addComponent<SphereCollider>().radius = 0.1f;
    std::vector<SphereCollider*> rounds;
    for (int i = 0; i < 8; ++i) {
        SceneObject* r = world.scene().spawn(tpl, {float(i) * 3.0f + 10.0f, 0, 0}, math::kIdentity);
        rounds.push_back(r->getComponent<SphereCollider>());
        physics.ignoreCollision(gun, rounds.back());
        physics.ignoreCollision(rounds.back(), gun);  // twice is once
    }
    physics.ignoreCollision(rounds[0], rounds[1]);
    world.step();
    for (int i = 0; i < 8; i += 2) world.scene().destroy(&rounds[i]->object());
    world.step();
    for (int i = 1; i < 8; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(physics.collisionIgnored(gun, rounds[i]));
    }
    physics.ignoreCollision(gun, rounds[3], false);
    EXPECT_FALSE(physics.collisionIgnored(rounds[3], gun));
    EXPECT_TRUE(physics.collisionIgnored(rounds[5], gun));

    world.scene().destroy(&shooter);
    world.step();
    SceneObject* fresh = world.scene().spawn(tpl, {0, 0, 0}, math::kIdentity);
    world.step();
    for (int i = 1; i < 8; i += 2)
        EXPECT_FALSE(physics.collisionIgnored(fresh->getComponent<SphereCollider>(), rounds[i]));
}

// Two ground pieces are hit in the same step; the ball destroys itself at its
// first contact, so it must hear of no second one.
TEST_P(BodyKindTest, ObjectDestroyedDuringContactsGetsNoMoreEvents) {
    auto& g1 = staticBox("G1", {-0.5f, -0.5f, 0}, {1, 1, 4});
    auto& g2 = staticBox("G2", {0.5f, -0.5f, 0}, {1, 1, 4});
    auto& l1 = g1.addComponent<ContactLog>();
    auto& l2 = g2.addComponent<ContactLog>();
    auto& b = ball("Ball", {0, 2, 0});
    b.addComponent<SelfDestruct>();
    g_selfDestructHits = 0;

    world.stepSeconds(1.0);

    EXPECT_EQ(g_selfDestructHits, 1);
    EXPECT_FALSE(world.scene().find("Ball"));
    // The pair that was begun reaches its ground piece; the other is skipped.
    EXPECT_EQ(l1.contacts.size() + l2.contacts.size(), 1u);
    EXPECT_EQ(physics.bodyCount(), 0u);
}

// Point-blank fire: each bullet is spawned touching the target the frame after
// the last one was freed, and destroys itself in its own contact hook first.
// Every one must still reach the target.
// A push about y turns a 1 × 2 × 3 box by its inertia about y, m (1² + 3²) / 12,
// and a body with no collider as 0.1 m² a kilogram; then it keeps turning.
TEST_P(BodyKindTest, ATorqueTurnsItThroughTheInertiaOfItsShape) {
    struct Case {
        bool collider;
        float inertia;
    };
    for (const Case& c : {Case{true, 10.0f / 12.0f}, Case{false, 0.1f}}) {
        SCOPED_TRACE(c.collider);
        auto& o = world.object("Spinner");
        o.transform().setRotation(math::euler(0, 0, 90));  // its own y is the world's -x
        Rigidbody& rb = body(o, false);
        rb.angularDrag = 0;
        if (c.collider) o.addComponent<BoxCollider>().size = {1, 2, 3};
        world.step();
        rb.addTorque({-5, 0, 0});
        world.step();
        EXPECT_NEAR(rb.angularVelocity().x, -5 * 0.02f / c.inertia, 1e-3f);
        EXPECT_NEAR(rb.angularVelocity().y, 0.0f, 1e-4f);
        world.step(9);
        EXPECT_NEAR(rb.angularVelocity().x, -5 * 0.02f / c.inertia, 1e-3f);
        world.scene().destroy(&o);
        world.step();
    }
}

TEST_P(BodyKindTest, EachSpawnedBulletReportsItsOwnFirstHit) {
    auto& target = staticBox("Target", {0, 0, 0}, {4, 4, 0.5f});
    auto& tLog = target.addComponent<ContactLog>();
    auto& tpl = world.scene().createTemplate("Round");
    body(tpl, false);
    tpl.addComponent<SphereCollider>().radius = 0.1f;
    tpl.addComponent<SelfDestruct>();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        SceneObject* b = world.scene().spawn(tpl, {0, 0, -0.3f}, math::kIdentity);
        b->getComponent<Rigidbody>()->setVelocity({0, 0, 50});
        world.step();
        EXPECT_EQ(tLog.contacts.size(), static_cast<size_t>(i + 1));
    }
}

// A projectile is seen by rays and overlaps, but it is no obstacle to a body Bullet
// moves (a fast one flies through it to the wall behind) nor to another projectile.
TEST_F(PhysicsTest, AProjectileIsFoundByQueriesButStopsNothing) {
    projectiles = true;
    auto& still = ball("Still", {0, 0, 10}, 0.5f, false);
    auto& sLog = still.addComponent<ContactLog>();
    world.step();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_EQ(hit.object, &still);
    EXPECT_EQ(hit.rigidbody, still.getComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, QueryTriggers::Ignore, QueryBodies::Scenery));
    EXPECT_EQ(physics.overlapSphere({0, 0, 9}, 1.0f).size(), 1u);

    auto& wall = staticBox("Wall", {0, 0, 30}, {10, 10, 0.1f});
    for (bool projectile : {false, true}) {
        SCOPED_TRACE(projectile);
        projectiles = projectile;
        auto& round = ball("Round", {0, 0, 0}, 0.2f, false);
        round.getComponent<Rigidbody>()->setVelocity({0, 0, 600});
        auto& rLog = round.addComponent<ContactLog>();
        world.step(5);
        ASSERT_EQ(rLog.contacts.size(), 1u);
        EXPECT_EQ(rLog.contacts[0].object.get(), &wall);
        EXPECT_GT(round.transform().position().z, 29.5f);  // at the wall's face
        EXPECT_LT(round.transform().position().z, 29.95f);
        world.scene().destroy(&round);
    }
    EXPECT_TRUE(sLog.contacts.empty());
    EXPECT_EQ(still.transform().position().z, 10.0f);
}

// A round meets a jet coming at it: both are told, with the velocities they met at;
// the round loses its speed into the jet, the jet keeps its own.
TEST_F(PhysicsTest, AProjectileHitsAMovingBodyAndDoesNotPushIt) {
    auto& jet = ball("Jet", {0, 0, 20}, 1.0f, false);
    jet.getComponent<Rigidbody>()->setVelocity({0, 0, -10});
    auto& jLog = jet.addComponent<ContactLog>();
    projectiles = true;
    auto& round = ball("Round", {0, 0, 0}, 0.1f, false);
    round.getComponent<Rigidbody>()->setVelocity({0, 0, 400});
    auto& rLog = round.addComponent<ContactLog>();
    world.step(5);
    ASSERT_EQ(rLog.contacts.size(), 1u);
    ASSERT_EQ(jLog.contacts.size(), 1u);
    EXPECT_EQ(jLog.contacts[0].object.get(), &round);
    EXPECT_EQ(jLog.contacts[0].body.get(), round.getComponent<Rigidbody>());
    EXPECT_EQ(rLog.contacts[0].body.get(), jet.getComponent<Rigidbody>());
    EXPECT_NEAR(rLog.contacts[0].relativeVelocity.z, 410.0f, 1e-3f);
    EXPECT_NEAR(jLog.contacts[0].relativeVelocity.z, -410.0f, 1e-3f);
    EXPECT_LT(rLog.contacts[0].normal.z, -0.9f);
    EXPECT_GT(jLog.contacts[0].normal.z, 0.9f);
    EXPECT_NEAR(rLog.contacts[0].point.z, 18.6f, 0.05f);  // the jet's nose when they met
    EXPECT_NEAR(jet.getComponent<Rigidbody>()->velocity().z, -10.0f, 1e-4f);
    EXPECT_NEAR(round.getComponent<Rigidbody>()->velocity().z, 0.0f, 1e-3f);
}

// A body can become a projectile in flight and go back: it keeps falling, lands
// once, and the world is left empty when it goes.
TEST_F(PhysicsTest, ABodySwitchedToAProjectileInFlightAndBackLandsOnce) {
    auto& g = ground();
    auto& gLog = g.addComponent<ContactLog>();
    auto& b = ball("Ball", {0, 10, 0});
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    world.step(10);
    const float vy = rb.velocity().y;
    rb.isProjectile = true;
    world.step(10);
    EXPECT_LT(rb.velocity().y, vy - 1.5f);  // gravity goes on
    rb.isProjectile = false;
    world.step(10);
    rb.isProjectile = true;
    world.stepSeconds(2.0);
    EXPECT_EQ(gLog.contacts.size(), 1u);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
    world.scene().destroy(&b);
    world.scene().destroy(&g);
    world.step();
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_EQ(physics.colliderCount(), 0u);
}

// Moving a projectile by hand is a jump, not a flight: nothing between is hit.
TEST_F(PhysicsTest, AMovedProjectileDoesNotSweepTheWayItWasMoved) {
    auto& wall = staticBox("Wall", {0, 0, 0}, {10, 10, 0.1f});
    auto& wLog = wall.addComponent<ContactLog>();
    projectiles = true;
    auto& round = ball("Round", {0, 0, -5}, 0.1f, false);
    round.getComponent<Rigidbody>()->setVelocity({0, 0, 1});
    world.step();
    round.transform().setPosition({0, 0, 5});
    world.step(3);
    EXPECT_TRUE(wLog.contacts.empty());
    EXPECT_NEAR(round.transform().position().z, 5.06f, 1e-4f);
}

TEST_F(PhysicsTest, BodiesJoinWhenSpawnedAndLeaveWhenDeactivated) {
    auto& tpl = world.scene().createTemplate("Shell");
    tpl.addComponent<Rigidbody>().useGravity = false;
    tpl.addComponent<SphereCollider>();
    EXPECT_EQ(physics.bodyCount(), 0u);

    SceneObject* s = world.scene().spawn(tpl, {0, 0, 10}, math::kIdentity);
    ASSERT_TRUE(s);
    EXPECT_EQ(physics.bodyCount(), 1u);
    s->getComponent<Rigidbody>()->addForce({0, 0, 50}, ForceMode::Impulse);  // mass 1: 50 m/s at once
    RaycastHit hit;
    EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    world.step();
    EXPECT_NEAR(s->transform().position().z, 11.0f, 1e-3f);

    s->setActive(false);
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    s->setActive(true);
    EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    // Velocity is kept across the pause.
    world.step();
    EXPECT_NEAR(s->transform().position().z, 12.0f, 1e-3f);
}

// Seeded churn over the paths that rebuild bodies: spawning, destroying,
// deactivating parents of child colliders, turning colliders into triggers,
// bodies kinematic, rescaling. The world's counts must follow what is live.
TEST_F(PhysicsTest, ChurnKeepsTheWorldInStepWithTheScene) {
    ground();
    auto& tpl = world.scene().createTemplate("Craft");
    tpl.addComponent<Rigidbody>();
    tpl.addComponent<BoxCollider>();
    auto& wing = world.scene().createObject("Wing", &tpl);
    wing.transform().setLocalPosition({2, 0, 0});
    wing.addComponent<SphereCollider>();
    wing.addComponent<SelfDestruct>();
    std::vector<Ref<SceneObject>> live;
    for (int frame = 0; frame < 300; ++frame) {
        int op = Random::range(0, 7);
        SceneObject* o = live.empty() ? nullptr : live[Random::range(0, static_cast<int>(live.size()))].get();
        if (op <= 1 || !o) {
            live.emplace_back(world.scene().spawn(tpl, {Random::range(-5.0f, 5.0f), Random::range(1.0f, 6.0f), 0},
                                                  math::kIdentity));
        } else if (op == 2) {
            world.scene().destroy(o);
        } else if (op == 3) {
            o->setActive(!o->activeSelf());
        } else if (op == 4 && o->childCount()) {
            o->child(0)->setActive(!o->child(0)->activeSelf());
        } else if (op == 5) {
            auto* c = o->getComponent<BoxCollider>();
            c->isTrigger = !c->isTrigger;
            o->getComponent<Rigidbody>()->isKinematic = Random::range(0, 2) == 1;
        } else {
            o->transform().setLocalScale(Vec3(Random::range(0.5f, 2.0f)));
        }
        RaycastHit hit;
        physics::raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f);
        physics::overlapSphere({0, 2, 0}, 3.0f);
        world.step();
        size_t bodies = 0, colliders = 1;  // the ground
        for (auto& r : live) {
            if (!r || !r->activeInHierarchy()) continue;
            ++bodies;
            ++colliders;
            if (r->child(0) && r->child(0)->activeInHierarchy()) ++colliders;
        }
        ASSERT_EQ(physics.bodyCount(), bodies) << "frame " << frame;
        ASSERT_EQ(physics.colliderCount(), colliders) << "frame " << frame;
    }
}

TEST(PhysicsWorldLifetime, WorldMadeLaterTakesInLiveBodies) {
    TestWorld w2;
    auto& o = w2.object("Late");
    o.addComponent<Rigidbody>();
    o.addComponent<SphereCollider>();
    PhysicsWorld p2(w2.engine());
    EXPECT_EQ(p2.bodyCount(), 1u);
    EXPECT_EQ(p2.colliderCount(), 1u);
    EXPECT_EQ(PhysicsWorld::current(), &p2);
}

TEST_F(PhysicsTest, RescaledObjectGetsABiggerShape) {
    auto& b = ball("Ball", {0, 0, 10}, 0.5f, false);
    world.step();
    b.transform().setLocalScale({4, 4, 4});
    world.step();
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
}

TEST_F(PhysicsTest, TerrainHoldsBodiesAndAnswersRays) {
    auto& t = world.object("Terrain");
    t.transform().setPosition({-50, 0, -50});
    auto& tc = t.addComponent<TerrainCollider>();
    std::vector<float> h(11 * 11);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) h[j * 11 + i] = static_cast<float>(i);  // rises 1 m per 10 m in x
    ASSERT_TRUE(tc.setHeights(11, 11, {100, 100}, h));
    EXPECT_FALSE(tc.setHeights(11, 10, {100, 100}, h));
    auto& tLog = t.addComponent<ContactLog>();

    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({5, 100, 5}, {0, -1, 0}, hit, 200.0f));
    EXPECT_NEAR(hit.point.y, tc.heightAt(55, 55), 1e-3f);
    EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
    EXPECT_EQ(hit.object, &t);

    auto& b = ball("Ball", {0, 10, 0});
    world.stepSeconds(2.0);
    EXPECT_EQ(tLog.contacts.size(), 1u);
    EXPECT_GT(b.transform().position().y, 4.5f);
}

TEST_F(PhysicsTest, BadTerrainIsReportedNotBuilt) {
    auto& t = world.object("Terrain");
    auto& tc = t.addComponent<TerrainCollider>();
    (void)tc;  // no heights at all
    world.step();
    EXPECT_TRUE(TestWorld::loggedError("TerrainCollider on \"Terrain\""));
    RaycastHit hit;
    EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit, 20.0f));
}

TEST_F(PhysicsTest, MeshColliderOnTheGround) {
    auto& m = world.object("Floor");
    auto& mc = m.addComponent<MeshCollider>();
    mc.setMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2, 0, 9, 1});
    RaycastHit hit;
    EXPECT_TRUE(physics.raycast({1, 5, 1}, {0, -1, 0}, hit, 10.0f));
    EXPECT_TRUE(TestWorld::loggedError("MeshCollider on \"Floor\": 1 triangles index past"));
    auto& b = ball("Ball", {0, 3, 0});
    world.stepSeconds(2.0);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
}

TEST(PhysicsRegistration, FieldsByTheirContentNames) {
    TestWorld world;
    registerPhysicsComponents();
    struct NoRefs : FieldContext {
        SceneObject* findObject(std::string_view) override { return nullptr; }
    } ctx;
    auto& o = world.object("O");
    auto& rb = o.addComponent<Rigidbody>();
    const ComponentType* t = ComponentRegistry::find("Rigidbody");
    ASSERT_TRUE(t);
    t->field("mass")->set(rb, 30, ctx);
    t->field("velocity")->set(rb, Json::array({1, 2, 3}), ctx);
    t->field("isKinematic")->set(rb, true, ctx);
    t->field("isProjectile")->set(rb, true, ctx);
    EXPECT_EQ(rb.mass, 30.0f);
    EXPECT_THROW(t->field("mass")->set(rb, 0, ctx), FieldError);
    EXPECT_THROW(t->field("drag")->set(rb, -1, ctx), FieldError);
    EXPECT_EQ(rb.mass, 30.0f);
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_TRUE(rb.isProjectile);

    auto& cap = o.addComponent<CapsuleCollider>();
    const ComponentType* ct = ComponentRegistry::find("CapsuleCollider");
    ct->field("isTrigger")->set(cap, true, ctx);
    ct->field("height")->set(cap, 4, ctx);
    EXPECT_TRUE(cap.isTrigger);
    EXPECT_EQ(cap.height, 4.0f);
    EXPECT_THROW(ct->field("direction")->set(cap, 3, ctx), FieldError);

    auto& mesh = o.addComponent<MeshCollider>();
    EXPECT_THROW(ComponentRegistry::find("MeshCollider")->field("triangles")->set(mesh, Json::array({0, 1}), ctx),
                 FieldError);
}

}  // namespace
