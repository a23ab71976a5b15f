#include "content/registration.h"
#include "flight/fake_flight_platform.h"
#include "flight/flight_view.h"
#include "flight/player_controller.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

struct ViewWorld : TestWorld {
    ViewWorld() { registerAllComponents(); }
    FakeFlightPlatform fp;
    SceneObject& chase = object("Chase");
    FakeCamera& chaseCam = chase.addComponent<FakeCamera>();
    FakeListener& chaseEar = chase.addComponent<FakeListener>();

    SceneObject& camera(const char* name) {
        SceneObject& o = object(name);
        o.addComponent<FakeCamera>();
        o.addComponent<FakeListener>();
        return o;
    }
    static bool live(SceneObject* o) { return o->getComponent<FakeCamera>()->enabled(); }
};

TEST(FlightView, SwitchWalksTheSetAndWraps) {
    ViewWorld w;
    SceneObject& a = w.camera("A");
    SceneObject& b = w.camera("B");
    auto& view = w.chase.addComponent<FlightView>();  // the designer's list is set before creation in content
    view.Cameras = {Ref<SceneObject>(&a), Ref<SceneObject>(&b), Ref<SceneObject>(&w.chase)};
    w.step(1);
    struct Step {
        int index;
        SceneObject* liveOne;
    };
    const Step steps[] = {{1, &b}, {2, &w.chase}, {0, &a}, {1, &b}};
    for (const Step& s : steps) {
        view.SwitchCameras();
        EXPECT_EQ(view.cameraIndex(), s.index);
        for (SceneObject* o : {&a, &b, &w.chase}) {
            EXPECT_EQ(ViewWorld::live(o), o == s.liveOne) << o->name() << " at index " << s.index;
            EXPECT_EQ(o->getComponent<FakeListener>()->enabled(), o == s.liveOne);
        }
    }
    EXPECT_TRUE(TestWorld::logged("Oye camear"));
}

TEST(FlightView, ChaseCameraIsAddedOnCreationAfterTheDesignersEntries) {
    ViewWorld w;
    SceneObject& a = w.camera("A");
    auto view = std::make_unique<FlightView>();
    view->Cameras = {Ref<SceneObject>(&a)};
    FlightView& v = static_cast<FlightView&>(w.chase.addComponent(std::move(view), componentTypeOf<FlightView>()));
    ASSERT_EQ(v.Cameras.size(), 2u);
    EXPECT_EQ(v.Cameras[1].get(), &w.chase);
}

TEST(FlightView, EmptyEntryLeavesNoCameraLiveUntilTheFallback) {
    ViewWorld w;
    SceneObject& a = w.camera("A");
    auto view = std::make_unique<FlightView>();
    view->Cameras = {Ref<SceneObject>(&a), Ref<SceneObject>()};
    FlightView& v = static_cast<FlightView&>(w.chase.addComponent(std::move(view), componentTypeOf<FlightView>()));
    w.step(1);
    v.SwitchCameras();  // index 1: the empty entry
    EXPECT_EQ(v.cameraIndex(), 1);
    EXPECT_FALSE(ViewWorld::live(&a));
    EXPECT_FALSE(w.chaseCam.enabled());
    EXPECT_FALSE(w.chaseEar.enabled());
    w.step(1);  // no camera of the set is live: the chase camera takes over
    EXPECT_TRUE(w.chaseCam.enabled());
    EXPECT_TRUE(w.chaseEar.enabled());
    EXPECT_EQ(v.cameraIndex(), 1);
}

TEST(FlightView, EmptyListResetsTheIndexAndEnablesNothing) {
    ViewWorld w;
    auto& v = w.chase.addComponent<FlightView>();
    w.chaseCam.setEnabled(false);
    v.Cameras.clear();
    v.SwitchCameras();
    EXPECT_EQ(v.cameraIndex(), 0);
    EXPECT_FALSE(w.chaseCam.enabled());
}

TEST(FlightView, CameraKeySwitches) {
    ViewWorld w;
    SceneObject& a = w.camera("A");
    auto& v = w.chase.addComponent<FlightView>();
    v.AddCamera(&a);
    w.step(1);
    w.fp.switchPressed = true;
    w.step(1);
    EXPECT_EQ(v.cameraIndex(), 1);
    EXPECT_TRUE(ViewWorld::live(&a));
    EXPECT_FALSE(w.chaseCam.enabled());
}

TEST(FlightView, ChaseFollowFactorGrowsWithDistanceAndClampsAtOne) {
    // After the first step the offset direction is 0.1 x ((0, 0.5, 0) - (0, 0, 1)), so
    // the wanted point is 10 x that = (0, 0.5, -1) from the target.
    const Vec3 wanted{0, 0.5f, -1};
    struct Case {
        float distance;
        float factor;  // h x d x 0.5
    };
    const Case cases[] = {{100, 1}, {250, 1}, {40, 0.4f}, {10, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        ViewWorld w;
        SceneObject& target = w.object("Target");
        auto& v = w.chase.addComponent<FlightView>();
        v.Target = &target;
        Vec3 start = wanted + Vec3(0, 0, -c.distance);
        w.chase.transform().setPosition(start);
        w.step(1);
        Vec3 expected = start + (wanted - start) * c.factor;
        EXPECT_NEAR(math::distance(w.chase.transform().position(), expected), 0.0f, 1e-3f);
        // It looks at the point Offset.x ahead of the target.
        Vec3 look = math::normalize(Vec3(0, 0, 10) - start);
        EXPECT_NEAR(math::dot(w.chase.transform().forward(), look), 1.0f, 1e-5f);
    }
}

TEST(FlightView, SettlesBehindAndAboveInTheTargetsOwnFrame) {
    ViewWorld w;
    SceneObject& target = w.object("Target");
    target.transform().setPosition({0, 100, 0});
    target.transform().setRotation(math::euler(0, 0, 180));  // upside down
    auto& v = w.chase.addComponent<FlightView>();
    v.Target = &target;
    w.stepSeconds(10.0);
    // Up is now -y: the camera sits 10 behind and 5 "above" in the jet's frame. The
    // gain shrinks with the distance, so the last half unit is crept over slowly.
    EXPECT_NEAR(math::distance(w.chase.transform().position(), Vec3(0, 95, -10)), 0.0f, 0.5f);
    EXPECT_LT(w.chase.transform().position().y, 100.0f);
}

TEST(FlightView, FollowsThePlayerManagersJetWhenNoTargetIsSet) {
    ViewWorld w;
    auto& v = w.chase.addComponent<FlightView>();
    w.step(1);
    EXPECT_FALSE(v.Target);  // no player in the scene: the chase step does nothing
    EXPECT_EQ(w.chase.transform().position(), Vec3(0, 0, 0));
    // The level set-up activates the jet after the camera started.
    SceneObject& jet = w.object("Jet");
    jet.setActive(false);
    jet.addComponent<PlayerManager>();
    w.step(1);
    EXPECT_FALSE(v.Target);  // inactive jets are not followed
    jet.setActive(true);
    w.step(2);
    EXPECT_EQ(v.Target.get(), &jet);
    EXPECT_NE(w.chase.transform().position(), Vec3(0, 0, 0));
    // The set-up swaps jets: the camera moves on to the active one.
    SceneObject& other = w.object("Other jet");
    other.transform().setPosition({500, 0, 0});
    other.addComponent<PlayerManager>();
    jet.setActive(false);
    w.step(1);
    EXPECT_EQ(v.Target.get(), &other);
}

TEST(FlightView, CameraOnAnInactiveObjectDoesNotCountAsLive) {
    ViewWorld w;
    SceneObject& jet = w.object("Jet");
    SceneObject& pit = w.object("Cockpit", &jet);
    pit.addComponent<FakeCamera>();
    auto& v = w.chase.addComponent<FlightView>();
    v.AddCamera(&pit);
    w.step(1);
    v.SwitchCameras();  // the cockpit of a jet ...
    jet.setActive(false);  // ... that the level does not fly
    w.step(1);
    EXPECT_TRUE(w.chaseCam.enabled());
}

TEST(CameraSway, FirstStepSeesTheWholeParentPoseAsMovement) {
    ViewWorld w;
    SceneObject& jet = w.object("Jet");
    jet.transform().setPosition({0, 5, 0});
    FakeBody& body = jet.addComponent<FakeBody>();
    body.velocity = {0, 0, 100};
    SceneObject& cam = w.object("Cockpit", &jet);
    cam.transform().setLocalPosition({0, 1, 2});
    cam.addComponent<CameraSway>();
    w.step(1);
    // At t = 0.02 with parentMagnitude 0 (the previous step's): c = 1, s = 0; the
    // parent's whole position (0, 5, 0) counts as movement, limited to length 1.
    const float h = 0.02f;
    Vec3 expected = Vec3(0, 1, 2) + Vec3(1 * h, 1, 0) * 10.0f * h;
    EXPECT_NEAR(math::distance(cam.transform().localPosition(), expected), 0.0f, 1e-5f);
    w.step(1);  // the parent stood still: only the tiny circle of the sway remains
    EXPECT_NEAR(cam.transform().localPosition().y, 1.0f, 1e-5f);
}

TEST(CameraSway, WithoutParentDoesNothing) {
    ViewWorld w;
    SceneObject& cam = w.object("Loose");
    cam.transform().setPosition({3, 4, 5});
    cam.addComponent<CameraSway>();
    w.step(10);
    EXPECT_EQ(cam.transform().position(), Vec3(3, 4, 5));
}

}  // namespace
