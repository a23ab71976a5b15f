/*
 * Exercises FlightSystem on a real physics world and checks its numbers. A test builds an
 * aircraft, sets its public fields or calls its control operations, advances the world and
 * compares the result with values worked out by hand. Control operations such as AxisControl scale
 * by the time of the last frame, so a frame of the wanted length has to run before the call.
 * Steering, speed and velocity act in the physics step, and there only on an aircraft with a
 * Rigidbody. The last tests add terrain contact and access by name.
 */
#include "flight/flight_registration.h"
#include "flight/flight_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"
#include "weapons/damage_manager.h"
#include "weapons/weapon_controller.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Step length in seconds for the hand integration of the ten-second path. It has to equal the step
// that world.step takes by default, or the two paths drift apart.
constexpr float kH = 0.02f;

float deg(float d) { return d * math::kDeg2Rad; }

class FlightTest : public ::testing::Test {
protected:
    TestWorld world;
    // Declared after world because it is built from that world's engine, and members are
    // constructed in the order of their declaration.
    PhysicsWorld physics{world.engine()};

    // An aircraft at `pos` facing `rot`, with a body unless told otherwise.
    FlightSystem& aircraft(Vec3 pos = {0, 0, 0}, Quat rot = math::kIdentity, bool body = true) {
        auto& o = world.object("Jet");
        o.transform().setPositionAndRotation(pos, rot);
        if (body) {
            // With gravity and angular drag off, the expected values need no terms for either, and
            // the motion comes from FlightSystem.
            auto& rb = o.addComponent<Rigidbody>();
            rb.useGravity = false;
            rb.angularDrag = 0.0f;
        }
        return o.addComponent<FlightSystem>();
    }
    // Runs one frame of `dt` so that the frame time read by the operations is dt.
    void frameOf(double dt) { world.step(1, dt); }
};

TEST_F(FlightTest, AxisControlClampsAndEasesByTheFrameTime) {
    // roll0 and pitch0 are set before the frame; roll and pitch are expected after one AxisControl
    // call. The axis is clamped to the limit (2, 1), scaled by 3 for roll and by 2 for pitch, and
    // approached with the frame time as the factor: at 0.02 s an axis of 0.5 gives a roll of 3 ×
    // 0.5 × 0.02 = 0.03.
    struct Case {
        const char* what;
        Vec2 axis;
        double dt;
        bool simple;
        float roll0, pitch0;
        float roll, pitch;
    } cases[] = {
        {"full deflection, 1 s frame: targets at once", {5, -5}, 1.0, false, 0, 0, 3 * 2, 2 * -1},
        {"a 2 s frame clamps the factor to 1", {5, -5}, 2.0, false, 0, 0, 6, -2},
        {"a frame of 0 changes nothing", {5, -5}, 0.0, false, 1.5f, 0.5f, 1.5f, 0.5f},
        {"within limits at 0.02 s: 2 % of the way", {0.5f, 0.5f}, 0.02, false, 0, 0, 3 * 0.5f * 0.02f, 2 * 0.5f * 0.02f},
        {"SimpleControl widens the pitch limit to the roll limit", {5, -5}, 1.0, true, 0, 0, 6, 2 * -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlightSystem& f = aircraft({0, 0, 0}, math::kIdentity, false);
        f.SimpleControl = c.simple;
        f.roll = c.roll0;
        f.pitch = c.pitch0;
        frameOf(c.dt);
        f.AxisControl(c.axis);
        EXPECT_NEAR(f.roll, c.roll, 1e-5f);
        EXPECT_NEAR(f.pitch, c.pitch, 1e-5f);
        // The cases share the fixture's world, so the aircraft is removed before the next one is
        // built.
        world.scene().destroy(&f.object());
    }
}

TEST_F(FlightTest, SimpleControlWidensTheLimitForGood) {
    FlightSystem& f = aircraft({0, 0, 0}, math::kIdentity, false);
    f.SimpleControl = true;
    frameOf(1.0);
    // A call with a centred stick is enough to widen the limit from (2, 1) to (2, 2), and
    // switching SimpleControl off does not narrow it again. The second call therefore reaches 2 ×
    // -2 = -4 instead of -2.
    f.AxisControl({0, 0});
    EXPECT_EQ(f.LimitAxisControl, Vec2(2, 2));
    f.SimpleControl = false;
    f.AxisControl({0, -5});
    EXPECT_EQ(f.LimitAxisControl, Vec2(2, 2));
    EXPECT_NEAR(f.pitch, -4.0f, 1e-5f);
}

TEST_F(FlightTest, SpeedOperations) {
    // The expected values fit an easing from 10 towards 60 with the factor delta × 10 × dt, held
    // between 0 and 1. A delta of 0.1 at 0.02 s gives 0.02, so 10 + 50 × 0.02 = 11; without an
    // argument the factor is 0.2, giving 20.
    struct Case {
        const char* what;
        int form;  // 0: SpeedUp(delta), 1: SpeedUp(), 2: AdjustSpeed(delta)
        float delta;
        double dt;
        float moveSpeed, speed;
    } cases[] = {
        {"negative delta: no brake", 0, -0.5f, 0.02, 10, 50},
        {"zero delta: factor 0", 0, 0.0f, 0.02, 10, 50},
        {"0.1 at 0.02 s: 2 % towards 60", 0, 0.1f, 0.02, 11, 50},
        {"factor above 1 is clamped", 0, 1.0f, 0.5, 60, 50},
        {"no argument at 0.02 s: 20 % towards 60", 1, 0, 0.02, 20, 50},
        {"AdjustSpeed sets the cruise speed", 2, 70, 0.02, 10, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a body the physics step leaves the move speed at 10. With one, the 0.02 s frame
        // would already have relaxed it to 10.8 before the operation under test.
        FlightSystem& f = aircraft({0, 0, 0}, math::kIdentity, false);
        frameOf(c.dt);
        if (c.form == 0) f.SpeedUp(c.delta);
        else if (c.form == 1) f.SpeedUp();
        else f.AdjustSpeed(c.delta);
        EXPECT_NEAR(f.moveSpeed(), c.moveSpeed, 1e-4f);
        EXPECT_EQ(f.Speed, c.speed);
        world.scene().destroy(&f.object());
    }
}

TEST_F(FlightTest, TurnControlAddsYawThatDecaysInTheStep) {
    FlightSystem& f = aircraft();
    frameOf(0.5);  // runs steps too; yaw is 0 through them
    // Called after the long frame on purpose: it needs that frame's 0.5 s, while steps run
    // afterwards would already have reduced the yaw.
    f.TurnControl(2.0f);
    EXPECT_NEAR(f.yaw, 0.5f * 2 * 1, 1e-6f);
    world.step(1, 0.02);  // one step: the yaw is applied, then relaxes by 2 %
    EXPECT_NEAR(f.yaw, 1.0f * 0.98f, 1e-6f);
}

TEST_F(FlightTest, StartFindsTheAircraftPartsAndSetsTheMass) {
    FlightSystem& f = aircraft({0, 0, 0}, math::euler(0, 30, 0));
    auto& dm = f.object().addComponent<DamageManager>();
    auto& wc = f.object().addComponent<WeaponController>();
    f.Mess = 42;
    // A frame of zero length is enough for the parts to be found and Mess to reach the body. Both
    // were supplied after the FlightSystem was added, so the lookup cannot rest on what was there
    // at its creation.
    world.step(1, 0.0);
    EXPECT_EQ(f.DamageManage.get(), &dm);
    EXPECT_EQ(f.WeaponControl.get(), &wc);
    EXPECT_EQ(f.object().getComponent<Rigidbody>()->mass, 42.0f);
    EXPECT_TRUE(math::approxEqual(f.wantedRotation(), math::euler(0, 30, 0)));

    FlightSystem& bare = aircraft({0, 0, 0}, math::kIdentity, false);
    bare.yaw = 1.0f;
    world.step(3);
    EXPECT_FALSE(bare.DamageManage);
    EXPECT_FALSE(bare.WeaponControl);
    // No body: the step does nothing at all, not even the relaxation.
    EXPECT_EQ(bare.yaw, 1.0f);
    EXPECT_EQ(bare.moveSpeed(), 10.0f);
}

TEST_F(FlightTest, ManualFlightTurnsFullyOntoTheWantedRotationEachStep) {
    FlightSystem& f = aircraft();
    f.pitch = 2.0f;
    f.roll = 3.0f;
    world.step(1);
    // Factor h × RotationSpeed = 0.02 × 50 = 1.
    Rigidbody& rb = *f.object().getComponent<Rigidbody>();
    // Roll enters the rotation with its sign reversed: a roll of 3 becomes -3 about the nose,
    // while a pitch of 2 stays 2.
    EXPECT_TRUE(math::approxEqual(rb.rotation(), math::euler(2, 0, -3)));
    EXPECT_TRUE(math::approxEqual(rb.rotation(), f.wantedRotation()));
    // Velocity along the nose at Speed + MoveSpeed (50 + 10), then MoveSpeed relaxes.
    Vec3 expected = math::euler(2, 0, -3) * Vec3(0, 0, 60);
    EXPECT_NEAR(math::distance(rb.velocity(), expected), 0.0f, 1e-3f);
    EXPECT_NEAR(f.moveSpeed(), 10 + 40 * 0.02f, 1e-4f);
}

TEST_F(FlightTest, AutoPilotTurnsOnePercentThenBanksTowardsTheTarget) {
    FlightSystem& f = aircraft();
    f.AutoPilot = true;
    f.FollowTarget = true;
    f.PositionTarget = {1000, 0, 0};  // far to the right
    world.step(1);
    Rigidbody& rb = *f.object().getComponent<Rigidbody>();
    // Smoothed target: 20 % of the way (h × DampingTarget = 0.2).
    EXPECT_NEAR(f.smoothedTarget().x, 200.0f, 1e-3f);
    // 1 % of a 90° turn, by normalised interpolation: half-angle atan(0.01 sin45 / (0.99 + 0.01 cos45)).
    float yawDeg = 2 * std::atan(0.01f * std::sin(deg(45)) / (0.99f + 0.01f * std::cos(deg(45)))) * math::kRad2Deg;
    Vec3 fwd = rb.rotation() * math::kForward;
    // yawDeg comes to about 0.81°, not 0.9°, because normalised interpolation moves more slowly
    // near the ends of a turn than an even share of the angle would.
    EXPECT_NEAR(std::atan2(fwd.x, fwd.z) * math::kRad2Deg, yawDeg, 1e-3f);
    // n = (1, 0, 0): a bank of −10° about the nose, no pitch.
    Vec3 right = rb.rotation() * math::kRight;
    EXPECT_NEAR(right.y, -std::sin(deg(10)), 1e-4f);
    EXPECT_NEAR(fwd.y, 0.0f, 1e-5f);
}

TEST_F(FlightTest, AutoPilotAtItsOwnOriginAddsNoBank) {
    FlightSystem& f = aircraft({0, 0, 0}, math::euler(0, 30, 0));
    f.AutoPilot = true;
    f.FollowTarget = true;
    f.PositionTarget = {0, 0, 0};  // the smoothed point stays at the aircraft's origin
    world.step(1);
    Rigidbody& rb = *f.object().getComponent<Rigidbody>();
    // The direction to the target has zero length here. A 30° heading alone keeps the up axis
    // vertical, so a bank or pitch made from that direction would show as up.y below 1.
    Vec3 up = rb.rotation() * math::kUp;
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST_F(FlightTest, AutoPilotWithoutTargetHoldsTheHeading) {
    FlightSystem& f = aircraft({0, 0, 0}, math::euler(10, 30, 0));
    f.AutoPilot = true;
    f.pitch = 2;  // ignored in auto-pilot
    // Nothing sets FollowTarget or a position, so the rotation the aircraft was placed with stays
    // the wanted one through all five steps.
    world.step(5);
    Rigidbody& rb = *f.object().getComponent<Rigidbody>();
    EXPECT_TRUE(math::approxEqual(rb.rotation(), math::euler(10, 30, 0)));
    Vec3 dir = math::normalize(rb.velocity());
    EXPECT_NEAR(math::dot(dir, math::euler(10, 30, 0) * math::kForward), 1.0f, 1e-5f);
}

TEST_F(FlightTest, LevellingAidPullsToOneDegreeNotZero) {
    FlightSystem& f = aircraft({0, 500, 0}, math::euler(20, 45, 30));
    f.SimpleControl = true;
    f.FixedX = true;
    f.FixedZ = true;
    // Ten seconds are 500 steps, enough for tilts of 20° and 30° to ease to within 0.01° of where
    // they settle.
    world.stepSeconds(10.0);
    Vec3 e = math::eulerAngles(f.object().getComponent<Rigidbody>()->rotation());
    EXPECT_NEAR(e.x, 1.0f, 0.01f);
    EXPECT_NEAR(e.z, 1.0f, 0.01f);
}

TEST_F(FlightTest, EasedVelocityCoversTenPercentPerStep) {
    FlightSystem& f = aircraft();
    f.DirectVelocity = false;
    world.step(1);
    Rigidbody& rb = *f.object().getComponent<Rigidbody>();
    EXPECT_NEAR(rb.velocity().z, 0.1f * 60, 1e-4f);
    world.step(1);
    // The second step aims at 50 + 10.8, since the move speed relaxed at the end of the first: 6 +
    // 0.1 × 54.8 = 11.48.
    EXPECT_NEAR(rb.velocity().z, 6 + 0.1f * (50 + 10.8f - 6), 1e-3f);
}

// Ten seconds of a steady 1° per step pitch loop, against the same motion
// worked out from the angles: in step k the nose is k degrees down, the speed
// is 50 + MoveSpeed, and the position moves by velocity × h.
TEST_F(FlightTest, TenSecondPathMatchesHandIntegration) {
    FlightSystem& f = aircraft({0, 1000, 0});
    // Set once for the whole run: unlike yaw, pitch does not decay in the step.
    f.pitch = 1.0f;
    Vec3 p(0, 1000, 0);
    float move = 10.0f;
    for (int k = 1; k <= 500; ++k) {
        const float th = deg(static_cast<float>(k));
        // The position takes this step's speed before move relaxes. Swapping the two lines would
        // use 10.8 instead of 10 in the first step. The 500° go past a full loop, so the path also
        // covers vertical and inverted flight.
        p += Vec3(0, -std::sin(th), std::cos(th)) * (50.0f + move) * kH;
        move += (50.0f - move) * kH;
        world.step(1);
        if (k % 100 == 0) {
            SCOPED_TRACE(k);
            EXPECT_LT(math::distance(f.transform().position(), p), 0.05f);
        }
    }
    EXPECT_NEAR(f.moveSpeed(), move, 1e-3f);
}

// Steers by a scripted stick every frame, like the player's control.
class StickScript : public Component {
public:
    Vec2 axis{0, 0};
    void update() override {
        if (auto* f = getComponent<FlightSystem>()) f->AxisControl(axis);
    }
};

// Keeps the contacts in the order they arrive, so that the test can ask what was hit first.
class Recorder : public Component {
public:
    std::vector<Contact> contacts;
    void onContact(const Contact& c) override { contacts.push_back(c); }
};

TEST_F(FlightTest, ScriptedDiveHitsTheTerrain) {
    registerFlightComponents();
    auto& terrain = world.object("Terrain");
    // Centres the 1000 × 1000 terrain under the aircraft; the 21 × 21 zero samples make it flat at
    // y = 0.
    terrain.transform().setPosition({-500, 0, -500});
    std::vector<float> heights(21 * 21, 0.0f);
    ASSERT_TRUE(terrain.addComponent<TerrainCollider>().setHeights(21, 21, {1000, 1000}, heights));

    FlightSystem& f = aircraft({0, 60, 0});
    f.object().addComponent<BoxCollider>().size = {8, 2, 10};
    f.object().addComponent<StickScript>().axis = {0, 1};  // stick forward: nose down
    auto& log = f.object().addComponent<Recorder>();
    world.stepSeconds(5.0);
    ASSERT_FALSE(log.contacts.empty());
    EXPECT_EQ(log.contacts[0].object.get(), &terrain);
    // The box is 2 high, so with its centre at -1 a level box would lie wholly below the surface.
    EXPECT_GT(f.transform().position().y, -1.0f);  // it did not sink through
}

TEST(FlightRegistration, FieldsAndOperationsByName) {
    TestWorld world;
    registerFlightComponents();
    const ComponentType* t = ComponentRegistry::find("FlightSystem");
    ASSERT_TRUE(t);
    // Fields are looked up by string, so a renamed or dropped registration fails here even though
    // the code still compiles.
    for (const char* name : {"Speed", "SpeedMax", "RotationSpeed", "AutoPilot", "FollowTarget", "PositionTarget",
                             "LimitAxisControl", "FixedX", "Mess", "DirectVelocity", "DampingVelocity", "WeaponControl",
                             "DamageManage", "myslider"})
        EXPECT_TRUE(t->field(name)) << name;
    auto& f = world.object("Jet").addComponent<FlightSystem>();
    EXPECT_TRUE(callOperation(f, "AdjustSpeed", 75.0f));
    EXPECT_EQ(f.Speed, 75.0f);
}

}  // namespace
