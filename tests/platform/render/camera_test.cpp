/*
 * Checks the camera's mapping between world, viewport and screen points, its rays and matrices,
 * and how the main camera, the draw order and the active audio listener are chosen. The projection
 * tests place cameras at a few fixed poses, build world points from the camera's own axes and
 * compare the results with values known from geometry. Screen size is global and feeds the
 * projection, so the fixture sets it around each test. The selection tests instead change tags,
 * enabled states and depths, and read the static lookups again.
 */
#include "platform/render/camera.h"

#include "platform/core/screen.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

struct Pose {
    Vec3 position;
    Vec3 euler;
};

// The first pose sits at the origin looking along +z, and tests that write world coordinates by
// hand rely on that. The others add yaw, pitch and roll, so an error in one axis cannot cancel
// out.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{10, 5, -3}, {0, 90, 0}},
    {{-4, 120, 30}, {25, -140, 0}},
    {{1, 2, 3}, {-60, 10, 35}},
};

class CameraTest : public ::testing::Test {
protected:
    // At 1280 by 720 the screen centre is (640, 360), which the tests use as plain numbers. It is
    // set again on the way out because one test changes it.
    void SetUp() override { Screen::setSize(1280, 720); }
    void TearDown() override { Screen::setSize(1280, 720); }
    // Adds a new object on each call, so cameras made in a loop pile up in the same world until
    // the test ends.
    Camera& camera(const Pose& p, const char* name = "Cam") {
        SceneObject& o = world.object(name);
        o.transform().setPosition(p.position);
        o.transform().setEulerAngles(p.euler);
        return o.addComponent<Camera>();
    }
    TestWorld world;
};

}  // namespace

TEST_F(CameraTest, PointOnTheAxisProjectsToTheScreenCentreAtItsDistance) {
    for (const Pose& p : kPoses) {
        Camera& c = camera(p);
        // This local point hides the fixture's world member inside the loop.
        const Vec3 world = p.position + c.transform().forward() * 37.0f;
        const Vec3 s = c.WorldToScreenPoint(world);
        EXPECT_NEAR(s.x, 640.0f, 1e-2f);
        EXPECT_NEAR(s.y, 360.0f, 1e-2f);
        // The z of a projected point is its distance along the view axis in world units, not a 0
        // to 1 depth value.
        EXPECT_NEAR(s.z, 37.0f, 1e-3f);
        const Vec3 v = c.WorldToViewportPoint(world);
        EXPECT_NEAR(v.x, 0.5f, 1e-5f);
        EXPECT_NEAR(v.y, 0.5f, 1e-5f);
    }
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftAndRightIsPlusX) {
    Camera& c = camera(kPoses[0]);
    const Vec3 upRight = c.WorldToScreenPoint({3, 2, 20});
    EXPECT_GT(upRight.x, 640.0f);
    EXPECT_GT(upRight.y, 360.0f);
    // The top edge of the view at 60 degrees: tan(30°) * z up.
    const Vec3 top = c.WorldToViewportPoint({0, std::tan(30 * math::kDeg2Rad) * 10.0f, 10});
    EXPECT_NEAR(top.y, 1.0f, 1e-5f);
    // The half width is the half height times the aspect: about 5.77 × 1280 / 720 = 10.26 at depth
    // 10.
    const Vec3 right = c.WorldToViewportPoint({std::tan(30 * math::kDeg2Rad) * 10.0f * c.aspect(), 0, 10});
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);
}

TEST_F(CameraTest, BehindTheCameraDepthIsNegativeAndStraightBehindIsTheCentre) {
    for (const Pose& p : kPoses) {
        Camera& c = camera(p);
        const Vec3 behind = p.position - c.transform().forward() * 12.0f;
        const Vec3 v = c.WorldToViewportPoint(behind);
        EXPECT_NEAR(v.z, -12.0f, 1e-3f);
        EXPECT_NEAR(v.x, 0.5f, 1e-5f);
        EXPECT_NEAR(v.y, 0.5f, 1e-5f);
        // Off to the right behind: mirrored to the left half, as a perspective divide gives.
        const Vec3 side = behind + c.transform().right() * 3.0f;
        EXPECT_LT(c.WorldToViewportPoint(side).x, 0.5f);
    }
}

TEST_F(CameraTest, PointInTheCameraPlaneGivesFiniteValues) {
    Camera& c = camera(kPoses[0]);
    // The point has depth 0, where a plain perspective divide would be by zero. The x and y must
    // still come out finite, and the depth exactly 0.
    const Vec3 v = c.WorldToScreenPoint({5, 0, 0});
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_EQ(v.z, 0.0f);
}

TEST_F(CameraTest, ScreenPointToRayIsTheInverseOfWorldToScreenPoint) {
    const Vec3 screenPoints[] = {{640, 360, 0}, {0, 0, 0}, {1280, 720, 0}, {100, 650, 0}, {1000, 20, 0}};
    for (const Pose& p : kPoses) {
        Camera& c = camera(p);
        // A field of view other than the 60 degrees the edge tests assume, so both directions must
        // read the camera's current value.
        c.fieldOfView = 70;
        for (const Vec3& sp : screenPoints) {
            const Ray r = c.ScreenPointToRay(sp);
            EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
            // The ray starts on the near plane.
            EXPECT_NEAR(c.WorldToViewportPoint(r.origin).z, c.nearClipPlane, 1e-4f);
            // Points at any distance along one ray fall on the same pixel. Their depth isn't
            // compared, because the distance is measured along the ray from the near plane.
            for (float d : {1.0f, 50.0f, 900.0f}) {
                const Vec3 back = c.WorldToScreenPoint(r.getPoint(d));
                EXPECT_NEAR(back.x, sp.x, 2e-2f) << d;
                EXPECT_NEAR(back.y, sp.y, 2e-2f) << d;
            }
            // Here z is the depth along the view axis, so the round trip must return 25 even for a
            // corner pixel, whose ray is slanted.
            const Vec3 w = c.ScreenToWorldPoint({sp.x, sp.y, 25});
            const Vec3 s2 = c.WorldToScreenPoint(w);
            EXPECT_NEAR(s2.x, sp.x, 1e-2f);
            EXPECT_NEAR(s2.z, 25.0f, 1e-3f);
        }
    }
}

TEST_F(CameraTest, ProjectionMatchesTheMatricesTheRendererDrawsWith) {
    for (const Pose& p : kPoses) {
        Camera& c = camera(p);
        const Mat4 vp = c.projectionMatrix() * c.viewMatrix();
        // The points are in the camera's own space with positive z, which keeps them in front of
        // it in each pose.
        for (const Vec3& local : {Vec3(0, 0, 10), Vec3(3, -2, 40), Vec3(-8, 5, 15)}) {
            const Vec3 world = c.transform().transformPoint(local);
            const Vec4 clip = vp * Vec4(world, 1);
            const Vec3 v = c.WorldToViewportPoint(world);
            // Clip coordinates over w run from -1 to 1, and halving and adding 0.5 brings them to
            // the viewport's 0 to 1. The w itself must equal the depth.
            EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, v.x, 1e-4f);
            EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, v.y, 1e-4f);
            EXPECT_NEAR(clip.w, v.z, 1e-3f);
        }
    }
}

TEST_F(CameraTest, ScreenSizeChangesTheProjection) {
    Camera& c = camera(kPoses[0]);
    // Resized after the camera exists, so the projection has to follow the current size. On a
    // square screen the aspect is 1 and the right edge needs no aspect factor.
    Screen::setSize(800, 800);
    const Vec3 s = c.WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(s.x, 400.0f, 1e-2f);
    EXPECT_NEAR(c.WorldToViewportPoint({std::tan(30 * math::kDeg2Rad) * 10.0f, 0, 10}).x, 1.0f, 1e-5f);
}

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCameraElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& a = camera(kPoses[0], "A");
    Camera& b = camera(kPoses[1], "B");
    world.step();
    // Neither camera is tagged yet, so the one created first is chosen.
    EXPECT_EQ(Camera::main(), &a);
    b.object().setTag("MainCamera");
    // A change of tag, enabled state or object activity shows in the next call, with no step
    // between.
    EXPECT_EQ(Camera::main(), &b);
    b.setEnabled(false);
    EXPECT_EQ(Camera::main(), &a);
    a.object().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    b.setEnabled(true);
    EXPECT_EQ(Camera::main(), &b);
    world.scene().destroy(&b.object());
    // The step lets the destruction take effect before the lookup is repeated; the other camera's
    // object is inactive, so none is left.
    world.step();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ByDepthSortsLowestFirstAndKeepsLiveOrderForTies) {
    Camera& a = camera(kPoses[0], "A");
    Camera& b = camera(kPoses[1], "B");
    Camera& c = camera(kPoses[2], "C");
    // The first and third cameras tie at 5 and must keep their creation order behind the one at
    // -1.
    a.depth = 5;
    b.depth = -1;
    c.depth = 5;
    const auto order = Camera::byDepth();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &b);
    EXPECT_EQ(order[1], &a);
    EXPECT_EQ(order[2], &c);
}

TEST_F(CameraTest, AudioListenerActiveIsTheFirstEnabledOne) {
    SceneObject& o1 = world.object("L1");
    SceneObject& o2 = world.object("L2");
    AudioListener& l1 = o1.addComponent<AudioListener>();
    AudioListener& l2 = o2.addComponent<AudioListener>();
    EXPECT_EQ(AudioListener::active(), &l1);
    // With the first listener off, the second takes over at once; with both off there is none, so
    // callers must expect null.
    l1.setEnabled(false);
    EXPECT_EQ(AudioListener::active(), &l2);
    l2.setEnabled(false);
    EXPECT_EQ(AudioListener::active(), nullptr);
}
