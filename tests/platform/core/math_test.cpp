/*
 * Pins down the conventions of the math helpers: degrees for angles, the order of the three Euler
 * turns, which operand of a quaternion product acts first, and how degenerate input is treated.
 * Expected values are mostly worked out by hand, and two tests add random input checked against an
 * independent route, a product of single-axis turns and printf. The random generators have fixed
 * seeds, so a failing run can be repeated. Rotations are compared by their effect or up to sign
 * where several descriptions mean the same turn.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using namespace kestrel;
using namespace kestrel::math;

namespace {

// Compares each component on its own and carries on after a miss, so one failure shows all the
// components that are off. Angles read back from a rotation are compared with the looser 2e-3.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Turning input by euler must give expected. For {0, 90, 90} and up: the z turn takes +y to -x,
// the x turn is zero, and the y turn takes -x to +z, giving {0, 0, 1}.
struct EulerCase {
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
};

// Worked by hand: z is applied first, then x, then y; +y turns +z to +x,
// +x turns +z to -y, +z turns +x to +y.
const EulerCase kEulerCases[] = {
    {{0, 90, 0}, kForward, {1, 0, 0}},
    {{0, -90, 0}, kForward, {-1, 0, 0}},
    {{90, 0, 0}, kForward, {0, -1, 0}},
    {{-90, 0, 0}, kForward, {0, 1, 0}},
    {{0, 0, 90}, kRight, {0, 1, 0}},
    {{90, 90, 0}, kForward, {0, -1, 0}},
    {{90, 90, 0}, kRight, {0, 0, -1}},
    {{0, 90, 90}, kUp, {0, 0, 1}},
    {{0, 180, 0}, kForward, {0, 0, -1}},
    {{45, 0, 0}, kForward, {0, -0.70710678f, 0.70710678f}},
};

TEST(MathEuler, RotatesByZThenXThenY) {
    for (const auto& c : kEulerCases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        expectNear(euler(c.euler) * c.input, c.expected);
    }
}

TEST(MathEuler, AnglesReadBackInZeroTo360) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}}, {{0, 450, 0}, {0, 90, 0}},
        {{0, -90, 0}, {0, 270, 0}},       {{30, 0, 0}, {30, 0, 0}},           {{0, 0, 0}, {0, 0, 0}},
        {{-45, 180, 10}, {315, 180, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.in.x << "," << c.in.y << "," << c.in.z);
        Vec3 e = eulerAngles(euler(c.in));
        expectNear(e, c.out, 2e-3f);
        // The tolerance above would let -0.001 pass for 0, so the range of 0 up to but not
        // including 360 is checked exactly.
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
}

// The turn is z first, then x, then y, about the fixed axes, for any angles.
TEST(MathEuler, IsTheThreeAxisTurnsInOrder) {
    std::mt19937 rng(11);
    // Up to two full turns either way, so angles outside a single turn are covered too.
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    for (int i = 0; i < 1000; ++i) {
        const Vec3 e{angle(rng), angle(rng), angle(rng)};
        // The rightmost factor acts first, so this reads as z, then x, then y.
        const Quat product = angleAxis(e.y, kUp) * angleAxis(e.x, kRight) * angleAxis(e.z, kForward);
        const Quat q = euler(e);
        // q and -q are the same rotation, so the dot product of equal rotations may be 1 or -1;
        // the absolute value accepts both.
        ASSERT_NEAR(std::abs(glm::dot(q, product)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
        ASSERT_NEAR(glm::length(q), 1.0f, 1e-6f);
    }
}

// With x at 90 the y and z turns share one vertical axis and cannot be told apart: (90, 30, 20) is
// the same rotation as (90, 10, 0). The angles read back may therefore differ from those put in,
// and only the rotations are compared.
TEST(MathEuler, StraightDownRoundTripsToTheSameRotation) {
    Quat q = euler(90, 30, 20);
    EXPECT_TRUE(approxEqual(euler(eulerAngles(q)), q));
}

TEST(MathRotation, ProductAppliesRightOperandInLeftOperandsFrame) {
    // B (pitch down) first, then A (turn right): the nose ends pointing down.
    Quat a = euler(0, 90, 0), b = euler(90, 0, 0);
    expectNear((a * b) * kForward, {0, -1, 0});
    expectNear((a * b) * kRight, {0, 0, -1});
    // Y is applied after x in a single Euler turn, so pitch first and then yaw equals euler(90,
    // 90, 0).
    EXPECT_TRUE(approxEqual(a * b, euler(90, 90, 0)));
}

TEST(MathRotation, LookRotationUsesWorldUp) {
    // The directions need not have unit length; {0, -1, 1} is normalised before the comparison.
    // Looking up is a negative x turn, so {0, 1, 1} gives -45, read back as 315.
    struct Case {
        Vec3 forward;
        Vec3 euler;
    } cases[] = {
        {{1, 0, 0}, {0, 90, 0}},
        {{0, 0, -1}, {0, 180, 0}},
        {{0, -1, 1}, {45, 0, 0}},
        {{0, 1, 1}, {315, 0, 0}},
        {{-1, 0, 1}, {0, 315, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        Quat q = lookRotation(c.forward);
        expectNear(q * kForward, normalize(c.forward));
        EXPECT_GT((q * kUp).y, 0.0f);            // up stays on the sky side
        EXPECT_NEAR((q * kRight).y, 0.0f, 1e-5f);  // no roll
        expectNear(eulerAngles(q), c.euler, 2e-3f);
    }
    // A zero direction has nothing to face and gives the identity.
    EXPECT_TRUE(approxEqual(lookRotation(kZero), kIdentity));
    expectNear(lookRotation(kUp) * kForward, kUp);  // parallel to up still faces forward
}

TEST(MathLerp, ClampsTAndTakesTheShorterArc) {
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, -1.0f), 0.0f);
    expectNear(lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 0.5f), {1, 2, 3});
    expectNear(lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 7.0f), {2, 4, 6});

    // From 0 to 350 the short way is 10 degrees backwards, so halfway is -5, read back as 355.
    Quat half = lerp(kIdentity, euler(0, 350, 0), 0.5f);
    EXPECT_NEAR(eulerAngles(half).y, 355.0f, 1e-2f);  // through 355, not through 175
    // The two signs have opposite dot products with the identity, so this check and the one before
    // it cover both the case where one end must be flipped and the case where it must not.
    Quat negated = -euler(0, 350, 0);                   // the same rotation, other sign
    EXPECT_NEAR(eulerAngles(lerp(kIdentity, negated, 0.5f)).y, 355.0f, 1e-2f);
    // A plain blend of the components would shrink to a length of about 0.785 here, so the result
    // has to be brought back to unit length.
    EXPECT_NEAR(glm::length(lerp(kIdentity, euler(0, 170, 0), 0.3f)), 1.0f, 1e-6f);
    EXPECT_TRUE(approxEqual(lerp(kIdentity, euler(0, 40, 0), 2.0f), euler(0, 40, 0)));
}

// Vectors as short as 1e-5 normalise to exactly zero instead of being scaled up to a direction,
// and the angle to a zero vector is 0 instead of NaN.
TEST(MathVector, NormaliseAndEquality) {
    EXPECT_EQ(normalize(Vec3(1e-6f, 0, 0)), kZero);
    EXPECT_EQ(normalize(Vec3(0.00001f, 0, 0)), kZero);
    expectNear(normalize(Vec3(0, 3, 4)), {0, 0.6f, 0.8f}, 1e-6f);
    EXPECT_TRUE(approxEqual(Vec3(0, 0, 0), Vec3(1e-6f, 0, 0)));
    EXPECT_FALSE(approxEqual(Vec3(0, 0, 0), Vec3(1e-4f, 0, 0)));
    EXPECT_FLOAT_EQ(angle(kForward, kRight), 90.0f);
    EXPECT_FLOAT_EQ(angle(kForward, kZero), 0.0f);
}

TEST(MathText, NumberAndFloatTexts) {
    struct Case {
        float v;
        const char* text;
    } floats[] = {{66.666664f, "66.66666"}, {87.5f, "87.5"}, {100.0f, "100"}, {0.1f, "0.1"},
                  {-2.25f, "-2.25"},        {1234567.0f, "1234567"}, {0.0f, "0"}};
    for (const auto& c : floats) EXPECT_EQ(floatText(c.v), c.text) << c.v;
    // The same text as printf's "%.7g" across the whole range, exponents included.
    std::mt19937 rng(3);
    // Random bit patterns reach tiny and huge exponents, which evenly spread values would hardly
    // ever do.
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN are skipped because floatText spells them its own way, checked below.
        if (!std::isfinite(v)) continue;
        char want[48];
        std::snprintf(want, sizeof want, "%.7g", static_cast<double>(v));
        // Stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(floatText(v), want);
    }
    // The sign of negative zero is kept, as printf does.
    EXPECT_EQ(floatText(-0.0f), "-0");
    EXPECT_EQ(floatText(1e-5f), "1e-05");
    EXPECT_EQ(floatText(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(floatText(-std::numeric_limits<float>::infinity()), "-Infinity");
    EXPECT_EQ(numberText(0), "0");
    EXPECT_EQ(numberText(-42), "-42");
    EXPECT_EQ(numberText(1000000), "1000000");
}

// The difference is the signed shorter turn from the first angle to the second: 350 to 10 gives 20
// across the wrap, not -340. A whole number of turns wraps to 0, not 360.
TEST(MathAngle, WrapAndDelta) {
    EXPECT_FLOAT_EQ(wrapDegrees(-10.0f), 350.0f);
    EXPECT_FLOAT_EQ(wrapDegrees(720.0f), 0.0f);
    EXPECT_FLOAT_EQ(deltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(deltaAngle(10.0f, 350.0f), -20.0f);
}

}  // namespace
