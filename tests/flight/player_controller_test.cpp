#include "content/registration.h"
#include "flight/fake_flight_platform.h"
#include "flight/flight_system.h"
#include "flight/flight_view.h"
#include "flight/indicator.h"
#include "flight/player_controller.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::flighttest;
using kestrel::test::TestWorld;

namespace {

struct Registered {
    Registered() { registerAllComponents(); }
};

// A jet with flight model, control, weapon and a sensitivity slider (0.5 to 3)
// wired to AdjustSens, as the gameplay scene has it.
struct JetWorld : Registered, TestWorld {
    FakeFlightPlatform fp;
    SceneObject& jet = object("Jet");
    FlightSystem& flight = jet.addComponent<FlightSystem>();
    PlayerController& pc = jet.addComponent<PlayerController>();
    FakeWeapon& weapon = jet.addComponent<FakeWeapon>();
    SceneObject& sliderObj = object("Sensitivity");
    FakeSlider& slider = sliderObj.addComponent<FakeSlider>();

    JetWorld() {
        slider.target = &pc;
        pc.myslider = &sliderObj;
        flight.SpeedYaw = 1;
    }
    // The yaw that the control step added in the last frame (the jet has no rigid
    // body, so the flight step leaves yaw alone).
    float yawAdded(float before) const { return flight.yaw - before; }
};

TEST(PlayerController, FreshInstallSteersAtTheSliderMiddle) {
    JetWorld w;
    EXPECT_FLOAT_EQ(w.fp.getFloat("slider"), 0.0f);  // the unset key still reads 0.0
    w.fp.axes["Mouse X"] = 1;  // stick hard right
    w.step(3);
    EXPECT_FLOAT_EQ(w.pc.Sensitivity, 1.75f);  // the middle of 0.5 .. 3, written and reported
    EXPECT_FLOAT_EQ(w.fp.getFloat("slider"), 1.75f);
    EXPECT_EQ(w.slider.reports, 1);  // the stored value now matches: no more reports
    EXPECT_GT(w.flight.roll, 0.0f);
    EXPECT_GT(w.flight.yaw, 0.0f);
    EXPECT_TRUE(TestWorld::logged("1.75"));
}

TEST(PlayerController, AStoredZeroIsKeptAndClampedByTheSlider) {
    JetWorld w;
    w.fp.setFloat("slider", 0.0f);  // written by an older build: not a fresh store
    w.step(2);
    EXPECT_FLOAT_EQ(w.pc.Sensitivity, 0.5f);
    EXPECT_FLOAT_EQ(w.fp.getFloat("slider"), 0.5f);
}

TEST(PlayerController, StoredSensitivityReachesTheControlThroughTheSlider) {
    JetWorld w;
    w.fp.setFloat("slider", 2.0f);
    w.step(1);
    EXPECT_FLOAT_EQ(w.pc.Sensitivity, 2.0f);
    w.pc.AdjustSens(1.25f);
    EXPECT_FLOAT_EQ(w.fp.getFloat("slider"), 1.25f);
    EXPECT_TRUE(TestWorld::logged("1.25"));
}

TEST(PlayerController, InputPathsAndSensitivity) {
    struct Case {
        const char* name;
        float sensitivity;
        bool accelerometer;
        Vec2 stick;
        Vec3 accel;
        float yawAdded;  // in the second frame, dt 0.02, AS 5, SpeedYaw 1
    };
    const Case cases[] = {
        // Sensitivity 0: the stick has no effect.
        {"stick, sensitivity 0", 0, false, {1, 0}, {0, 0, 0}, 0},
        // (1, 1) x 2 is normalised to length 1: 0.02 x 5 x 0.7071 x 0.3.
        {"stick, longer than 1", 2, false, {1, 1}, {0, 0, 0}, 0.02f * 5 * 0.70710678f * 0.3f},
        {"stick, half right", 1, false, {0.5f, 0}, {0, 0, 0}, 0.02f * 5 * 0.5f * 0.3f},
        // The accelerometer does not use Sensitivity: 0.02 x 0.4 x 5.
        {"accelerometer, sensitivity 0", 0, true, {0, 0}, {0.4f, -0.3f, 0}, 0.02f * 0.4f * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JetWorld w;
        w.pc.myslider.reset();  // Sensitivity is the case's own
        w.pc.Sensitivity = c.sensitivity;
        w.pc.Acceleration = c.accelerometer;
        w.fp.axes["Mouse X"] = c.stick.x;
        w.fp.axes["Mouse Y"] = c.stick.y;
        w.fp.accel = c.accel;
        w.step(1);
        float before = w.flight.yaw;
        w.step(1);
        EXPECT_NEAR(w.yawAdded(before), c.yawAdded, 1e-6f);
        if (c.accelerometer) {
            EXPECT_FALSE(w.flight.FixedX);
            EXPECT_NEAR(w.flight.pitch, 0.0f, 1e-6f);  // acceleration y of -0.3 g asks for no pitch
        } else {
            EXPECT_TRUE(w.flight.FixedX);
        }
        EXPECT_TRUE(w.flight.FixedZ);
        EXPECT_FALSE(w.flight.FixedY);
    }
}

// The stored Invert pitch setting turns the pitch the other way on every input path (stick,
// keys, mouse and controller all arrive as "Mouse Y"; tilt by gyroscope or accelerometer) and
// leaves roll and turn alone; only 1 inverts.
TEST(PlayerController, InvertPitchTurnsThePitchOfEveryInputPath) {
    struct Case {
        const char* name;
        bool gyro, accelerometer;
    };
    const Case cases[] = {{"stick", false, false}, {"gyroscope", true, false}, {"accelerometer", false, true}};
    for (const Case& c : cases) {
        float pitch[3] = {}, roll[3] = {}, yaw[3] = {};
        for (int stored : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", stored " + std::to_string(stored));
            JetWorld w;
            w.fp.setFloat("slider", 1.0f);
            w.fp.setInt(PlayerController::kInvertPitchKey, stored);
            w.fp.gyroscope = w.fp.gyro = c.gyro;
            w.pc.Acceleration = c.accelerometer;
            w.fp.axes["Mouse X"] = 0.3f;
            w.fp.axes["Mouse Y"] = 0.25f;  // stick a little back
            w.fp.gravity = Vec3(0.3f, -0.25f, 0);
            w.fp.accel = Vec3(0.3f, 0.1f, 0);
            w.step(2);
            pitch[stored] = w.flight.pitch;
            roll[stored] = w.flight.roll;
            yaw[stored] = w.flight.yaw;
        }
        SCOPED_TRACE(c.name);
        EXPECT_GT(std::abs(pitch[0]), 1e-4f);
        EXPECT_FLOAT_EQ(pitch[1], -pitch[0]);
        EXPECT_FLOAT_EQ(pitch[2], pitch[0]);  // not a switch position: as off
        EXPECT_FLOAT_EQ(roll[1], roll[0]);
        EXPECT_FLOAT_EQ(yaw[1], yaw[0]);
    }
    FakeFlightPlatform fp;
    PlayerController::setInvertPitch(true);
    EXPECT_EQ(fp.getInt(PlayerController::kInvertPitchKey), 1);
    EXPECT_TRUE(PlayerController::invertPitch());
    PlayerController::setInvertPitch(false);
    EXPECT_EQ(fp.getInt(PlayerController::kInvertPitchKey), 0);
}

TEST(PlayerController, SwitchingToTheGyroscopeShowsOneFrameLater) {
    JetWorld w;
    w.fp.gyroscope = true;
    w.fp.gyro = false;
    w.fp.setFloat("slider", 1.0f);
    w.fp.axes["Mouse X"] = 1;            // stick right
    w.fp.gravity = Vec3(-0.5f, 0, 0);    // device tilted left
    w.step(3);
    EXPECT_TRUE(w.fp.gyroscopeEnabled);
    const float stickTurn = 0.02f * 5 * 1.0f * 0.3f, gyroTurn = 0.02f * 5 * -0.5f * 0.3f;
    float before = w.flight.yaw;
    w.fp.gyro = true;  // the tilt button
    w.step(1);
    EXPECT_NEAR(w.yawAdded(before), stickTurn, 1e-6f);  // still the stick read last frame
    before = w.flight.yaw;
    w.step(1);
    EXPECT_NEAR(w.yawAdded(before), gyroTurn, 1e-6f);
}

TEST(PlayerController, NoGyroscopeReadsTheStickEvenWithTiltOn) {
    JetWorld w;
    w.fp.gyro = true;
    w.fp.gravity = Vec3(-1, 0, 0);
    w.fp.axes["Mouse X"] = 0.5f;
    w.fp.setFloat("slider", 1.0f);
    w.step(2);
    EXPECT_FLOAT_EQ(w.pc.direction().x, 0.5f);
}

TEST(PlayerController, FireHeldAsksEveryFrameAndActiveGatesInput) {
    JetWorld w;
    w.step(1);
    EXPECT_TRUE(w.weapon.launches.empty());
    w.fp.buttons.insert("Fire1");
    w.step(5);
    EXPECT_EQ(w.weapon.launches, std::vector<int>(5, 0));  // the gun, once per frame
    w.pc.Active = false;
    w.step(5);
    EXPECT_EQ(w.weapon.launches.size(), 5u);
    w.pc.Active = true;
    w.step(1);
    EXPECT_EQ(w.weapon.launches.size(), 6u);
}

// Two fire buttons: each fires its own launcher by index, both at once if both are held,
// and the weapon switch does nothing. One fire button: "Fire1" fires the selected one and
// each press of the switch selects the next.
TEST(PlayerController, EachFireButtonFiresItsOwnLauncher) {
    struct Case {
        bool single;
        int launchers;
        std::vector<std::string> held;
        std::vector<int> launches;
    };
    const Case cases[] = {
        {false, 2, {"Fire2"}, {1}},
        {false, 2, {"Fire1", "Fire2"}, {0, 1}},
        {false, 1, {"Fire2"}, {}},  // the gun jet has no rack
        {true, 2, {"Fire1"}, {-1}},
        {true, 2, {"Fire2"}, {}},
    };
    for (const Case& c : cases) {
        JetWorld w;
        w.pc.SingleFireButton = c.single;
        w.weapon.launchers = c.launchers;
        w.step(1);
        for (const std::string& b : c.held) w.fp.buttons.insert(b);
        w.step(1);
        EXPECT_EQ(w.weapon.launches, c.launches) << "single " << c.single << ", " << c.held.size() << " held";
    }
    for (bool single : {false, true}) {
        JetWorld w;
        w.pc.SingleFireButton = single;
        w.fp.buttons.insert("SwitchWeapon");
        w.step(3);  // held: one press
        w.fp.buttons.erase("SwitchWeapon");
        w.step(1);
        w.fp.buttons.insert("SwitchWeapon");
        w.step(1);
        EXPECT_EQ(w.weapon.switches, single ? 2 : 0);
    }
    // "Reload" refills the gun (launcher 0) once per press, whatever the layout.
    for (bool single : {false, true}) {
        JetWorld w;
        w.pc.SingleFireButton = single;
        w.fp.buttons.insert("Reload");
        w.step(3);
        w.fp.buttons.erase("Reload");
        w.step(1);
        w.fp.buttons.insert("Reload");
        w.step(1);
        EXPECT_EQ(w.weapon.reloads, (std::vector<int>{0, 0})) << "single " << single;
    }
}

// Its per-frame readings are debug lines: written with --log-level debug only.
TEST(PlayerController, LogsItsReadingsEveryFrameAtDebugLevel) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug on" : "debug off");
        Log::setDebug(debug);
        JetWorld w;
        w.fp.setFloat("slider", 2.0f);
        w.fp.axes["Mouse X"] = 0.25f;
        w.fp.axes["Mouse Y"] = 0.5f;
        w.step(1);
        Log::setDebug(false);
        EXPECT_EQ(TestWorld::logged("Mobile Controller", LogLevel::Debug), debug);
        EXPECT_EQ(TestWorld::logged("DirX ki value 0.5", LogLevel::Debug), debug);
        EXPECT_EQ(TestWorld::logged("DirY ki value -1", LogLevel::Debug), debug);
        EXPECT_FALSE(TestWorld::logged("Mobile Controller"));  // never at the ordinary level
    }
}

TEST(PlayerController, WithoutSliderSaysSoOnceAndStillSteers) {
    JetWorld w;
    w.pc.myslider.reset();
    w.pc.Sensitivity = 1;
    w.fp.axes["Mouse X"] = 1;
    w.step(3);
    EXPECT_TRUE(TestWorld::loggedError("myslider"));
    int errors = 0;
    for (const auto& e : Log::entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_GT(w.flight.yaw, 0.0f);
}

TEST(PlayerController, ChangeViewSwitchesTheSceneCameraSet) {
    JetWorld w;
    w.pc.ChangeVieew();  // no FlightView yet: nothing happens
    SceneObject& chase = w.object("Chase");
    chase.addComponent<FakeCamera>();
    FlightView& view = chase.addComponent<FlightView>();
    SceneObject& jet2 = w.object("Jet2");
    jet2.addComponent<FlightSystem>();
    PlayerController& pc2 = jet2.addComponent<PlayerController>();
    w.step(1);
    pc2.ChangeVieew();
    EXPECT_EQ(view.cameraIndex(), 0);  // one camera: wraps to 0
    EXPECT_TRUE(TestWorld::logged("Oye camear"));
}

TEST(PlayerManager, RegistersTheCockpitCamerasInListOrder) {
    Registered r;
    TestWorld w;
    FakeFlightPlatform fp;
    SceneObject& chase = w.object("Chase");
    chase.addComponent<FakeCamera>();
    FlightView& view = chase.addComponent<FlightView>();
    SceneObject& jet = w.object("Jet");
    SceneObject& pit = w.object("Cockpit", &jet);
    pit.addComponent<FakeCamera>();
    SceneObject& tail = w.object("Tail", &jet);
    tail.addComponent<FakeCamera>();
    SceneObject& off = w.object("Off", &jet);
    off.addComponent<FakeCamera>();
    off.setActive(false);  // inactive children are not cockpit cameras
    jet.addComponent<FlightSystem>();
    jet.addComponent<Indicator>();
    PlayerManager& pm = jet.addComponent<PlayerManager>();
    w.step(1);
    ASSERT_EQ(view.Cameras.size(), 3u);
    EXPECT_EQ(view.Cameras[0].get(), &chase);
    EXPECT_EQ(view.Cameras[1].get(), &pit);
    EXPECT_EQ(view.Cameras[2].get(), &tail);
    EXPECT_TRUE(pm.Indicate);
    EXPECT_EQ(view.Target.get(), &jet);  // the chase camera follows the PlayerManager's jet
}

}  // namespace

namespace {

TEST(PlayerController, SliderAlreadyAtTheStoredValueStillSteers) {
    JetWorld w;
    w.slider.value = 1.5f;  // the slider's design value
    w.fp.setFloat("slider", 1.5f);
    w.fp.axes["Mouse X"] = 1;
    w.step(3);
    EXPECT_EQ(w.slider.reports, 0);
    EXPECT_FLOAT_EQ(w.pc.Sensitivity, 1.5f);
    EXPECT_GT(w.flight.yaw, 0.0f);
}

}  // namespace
