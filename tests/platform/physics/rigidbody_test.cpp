#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

class RigidbodyTest : public ::testing::Test {
protected:
    TestWorld world;
    PhysicsWorld physics{world.engine()};

    Rigidbody& body(Vec3 pos = {0, 0, 0}, float mass = 2.0f) {
        auto& o = world.object("Body");
        o.transform().setPosition(pos);
        auto& rb = o.addComponent<Rigidbody>();
        rb.mass = mass;
        rb.useGravity = false;
        rb.angularDrag = 0.0f;
        o.addComponent<SphereCollider>();
        return rb;
    }
};

// Velocity after one 0.02 s step, mass 2, for a push of 10 along x.
TEST_F(RigidbodyTest, ForceModes) {
    struct Case {
        ForceMode mode;
        float before;  // velocity right after the call
        float after;   // after one step
    } cases[] = {
        {ForceMode::Force, 0.0f, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 0.0f, 10.0f * 0.02f},
        {ForceMode::Impulse, 5.0f, 5.0f},
        {ForceMode::VelocityChange, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody& rb = body();
        rb.addForce({10, 0, 0}, c.mode);
        EXPECT_NEAR(rb.velocity().x, c.before, 1e-5f);
        world.step();
        EXPECT_NEAR(rb.velocity().x, c.after, 1e-5f);
        // Forces last one step only.
        world.step();
        EXPECT_NEAR(rb.velocity().x, c.after, 1e-5f);
        world.scene().destroy(&rb.object());
        world.step(1, 0.0);
    }
}

TEST_F(RigidbodyTest, RelativeForceAndTorque) {
    Rigidbody& rb = body();
    rb.setRotation(math::euler(0, 90, 0));  // nose along +x
    rb.addRelativeForce({0, 0, 4}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb.velocity().x, 4.0f, 1e-5f);
    EXPECT_NEAR(rb.velocity().z, 0.0f, 1e-5f);
    rb.addTorque({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb.angularVelocity().y, 3.0f, 1e-6f);
    // A torque impulse lands at the next step, through the inertia: a sphere of
    // radius 0.5 and mass 2 has I = 2/5 m r² = 0.2.
    rb.setAngularVelocity({0, 0, 0});
    rb.addTorque({0, 0.2f, 0}, ForceMode::Impulse);
    world.step();
    EXPECT_NEAR(rb.angularVelocity().y, 1.0f, 1e-3f);
}

TEST_F(RigidbodyTest, GravityAndDrag) {
    Rigidbody& rb = body({0, 100, 0});
    rb.useGravity = true;
    world.step(50);
    EXPECT_NEAR(rb.velocity().y, -9.81f, 1e-3f);
    // Drag 1 divides the speed by 1.02 per step.
    rb.useGravity = false;
    rb.drag = 1.0f;
    rb.setVelocity({10, 0, 0});
    world.step();
    EXPECT_NEAR(rb.velocity().x, 10.0f / 1.02f, 1e-3f);
}

TEST_F(RigidbodyTest, KinematicIgnoresForces) {
    Rigidbody& rb = body();
    rb.isKinematic = true;
    rb.addForce({10, 0, 0}, ForceMode::VelocityChange);
    rb.addForce({10, 0, 0});
    world.step();
    EXPECT_EQ(rb.velocity(), Vec3(0));
    EXPECT_EQ(rb.position(), Vec3(0));
}

TEST_F(RigidbodyTest, WritingThePoseMovesTheBody) {
    Rigidbody& rb = body();
    rb.setVelocity({1, 0, 0});
    world.step();
    rb.setPosition({0, 0, 50});
    world.step();
    EXPECT_NEAR(rb.position().x, 0.02f, 1e-5f);
    EXPECT_NEAR(rb.position().z, 50.0f, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 40}, {0, 0, 1}, hit, 20.0f));
    EXPECT_EQ(hit.rigidbody, &rb);
}

// Explosion of strength 100 at the origin, radius 10, as an impulse on a body
// of mass 1: the speed is the push.
TEST_F(RigidbodyTest, ExplosionFallsOffLinearlyAndLifts) {
    struct Case {
        Vec3 at;
        float upwards;
        Vec3 expected;
    } cases[] = {
        {{2, 0, 0}, 0, {80, 0, 0}},   // 1 − 2/10
        {{5, 0, 0}, 0, {50, 0, 0}},   // half way: half the push
        {{0, 0, -9}, 0, {0, 0, -10}},  // near the edge: a tenth
        {{10, 0, 0}, 0, {0, 0, 0}},   // at the radius: nothing
        {{20, 0, 0}, 0, {0, 0, 0}},   // beyond
        {{0, 0, 0}, 0, {0, 100, 0}},  // at the centre: full, straight up
        // Lowered centre: same fall-off, direction tilted up (4, 3)/5.
        {{4, 0, 0}, 3, {60 * 0.8f, 60 * 0.6f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.z);
        Rigidbody& rb = body(c.at, 1.0f);
        rb.addExplosionForce(100.0f, {0, 0, 0}, 10.0f, c.upwards, ForceMode::Impulse);
        EXPECT_NEAR(rb.velocity().x, c.expected.x, 1e-3f);
        EXPECT_NEAR(rb.velocity().y, c.expected.y, 1e-3f);
        EXPECT_NEAR(rb.velocity().z, c.expected.z, 1e-3f);
        world.scene().destroy(&rb.object());
        world.step(1, 0.0);
    }
    // In the ordinary mode it is a force over one step: 100 × 0.5 / 2 kg × 0.02 s.
    Rigidbody& rb = body({5, 0, 0}, 2.0f);
    rb.addExplosionForce(100.0f, {0, 0, 0}, 10.0f);
    world.step();
    EXPECT_NEAR(rb.velocity().x, 0.5f, 1e-4f);
}

}  // namespace
