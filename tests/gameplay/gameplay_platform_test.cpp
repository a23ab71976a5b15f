// The gameplay seam bound to the engine's own modules.

#include "gameplay/gameplay_platform.h"

#include "content/registration.h"
#include "economy/wallet.h"
#include "platform/core/platform.h"
#include "gameplay/mission_presentation.h"
#include "platform/core/screen.h"
#include "platform/render/camera.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"
#include "support/test_world.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include <gtest/gtest.h>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// A test world with a real preference store behind the platform. Members are initialised in the
// order they are declared, so the store exists before registration runs. The comma expression then
// registers first and fetches the platform second, so the reference is to the binding just
// installed.
struct SeamWorld : TestWorld {
    PrefStore store;
    // Registration installs the engine's binding of the seam.
    GameplayPlatform& platform = (registerAllComponents(), GameplayPlatform::get());
};

// The calls take the object, not the widget, and the binding looks up the Text or Image on it. A
// caller can therefore pass an object that has neither.
TEST(GameplayPlatform, WritesTextsAndImageColoursOfTheWidgetsOnTheObject) {
    SeamWorld w;
    auto& label = w.object("Label");
    auto& text = label.addComponent<Text>();
    auto& button = w.object("Button");
    auto& image = button.addComponent<Image>();
    w.platform.setText(label, "3/10");
    w.platform.setImageColor(button, Color{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(text.text, "3/10");
    EXPECT_EQ(image.color, Color(0.5f, 0.5f, 0.5f, 0.5f));
    auto& bare = w.object("Bare");
    w.platform.setText(bare, "ignored");  // no widget: nothing happens
    w.platform.setImageColor(bare, Color::white());
}

// An empty store reads as level 1 with level 1 unlocked. Setting the level saves the whole record,
// yet the score of 700 written directly beforehand survives, so the save must start from the
// store's present values. A flag such as SkipLevel is a key of its own.
TEST(GameplayPlatform, ProgressGoesThroughTheRecordAndFlagsStraightToTheStore) {
    SeamWorld w;
    EXPECT_EQ(w.platform.level(), 1);
    EXPECT_EQ(w.platform.levelUnlock(), 1);
    w.store.setInt("score", 700);
    w.platform.setLevel(7);
    EXPECT_EQ(w.store.getInt("level"), 7);
    EXPECT_EQ(w.store.getInt("score"), 700);
    EXPECT_EQ(w.store.getInt("rateUs"), 1);  // the record writes all its keys
    w.platform.setInt("SkipLevel", 1);
    EXPECT_EQ(w.store.getInt("SkipLevel"), 1);
}

// With no camera the result is null, which callers must check before projecting. The point lies 10
// units straight ahead of a camera at the origin, so it lands in the middle of a 1280 by 720
// screen, at 640, 360. A positive z means that it is in front.
TEST(GameplayPlatform, ProjectsThroughTheMainCameraWhenThereIsOne) {
    SeamWorld w;
    Screen::setSize(1280, 720);
    EXPECT_EQ(w.platform.mainCamera(), nullptr);
    auto& cam = w.object("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    w.step();
    Component* main = w.platform.mainCamera();
    ASSERT_NE(main, nullptr);
    const Vec3 out = w.platform.worldToScreenPoint(*main, {0, 0, 10});
    EXPECT_NEAR(out.x, 640, 0.5f);
    EXPECT_NEAR(out.y, 360, 0.5f);
    EXPECT_GT(out.z, 0);
}

// The target is 100 units straight ahead, so the marker belongs at the screen's centre. The player
// is the camera object at the origin, which makes the distance 100 and the label "100m".
TEST(GameplayPlatform, WaypointMarkerFollowsATargetSeenThroughTheCamera) {
    SeamWorld w;
    Screen::setSize(1280, 720);
    auto& cam = w.object("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    auto& canvas = w.object("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    auto& marker = w.object("Marker", &canvas);
    auto& rt = marker.addComponent<RectTransform>();
    rt.sizeDelta = {40, 40};
    marker.addComponent<Image>();
    auto& distance = w.object("Distance", &canvas);
    distance.addComponent<RectTransform>();
    auto& distanceText = distance.addComponent<Text>();
    auto& target = w.object("Target");
    target.transform().setPosition({0, 0, 100});
    auto& wp = cam.addComponent<MissionWayPoint>();
    wp.img = &marker;
    wp.target = &target;
    wp.Distance = &distance;
    wp.Player = &cam;  // the distance is the player's to the target
    w.step(2);
    EXPECT_NEAR(marker.transform().position().x, 640, 1);
    EXPECT_NEAR(marker.transform().position().y, 360, 1);
    EXPECT_EQ(distanceText.text, "100m");
}

// The browser's status line (kestrel.status(), which the browser test reads) takes the
// game's part from the game: the stored wallet and progress (the defaults of a fresh
// store) and the player's jet.
TEST(GameplayPlatform, TheGameGivesTheBrowsersStatusLineItsWalletAndProgress) {
    SeamWorld w;
    // Checked first because the lambda below calls the function held here, and an empty one could
    // not be called.
    ASSERT_TRUE(platform::statusFields());
    const auto status = [] {
        // The game supplies bare fields without braces, so they are added here to make an object
        // that parses. The fields are fetched anew on each call, so later changes to the store and
        // the jet show up.
        std::string line(1, '{');
        line.append(platform::statusFields()()).push_back('}');
        return Json::parse(line);
    };
    // The jet is null as long as no object carries the Player tag.
    EXPECT_EQ(status(), Json::parse(R"({"coins":0,"diamonds":0,"bullets":0,"level":1,"levelUnlock":1,"jet":null})"));
    economy::setCoins(1234);
    w.store.setInt("diamond", 5);
    w.store.setInt("Bullets", 300);
    w.store.setInt("level", 7);
    w.store.setInt("levelUnlock", 9);
    SceneObject& jet = w.object("Jet");
    jet.setTag("Player");
    jet.transform().setPosition({1, 2, 3});
    EXPECT_EQ(status(), Json::parse(R"({"coins":1234,"diamonds":5,"bullets":300,"level":7,"levelUnlock":9,)"
                                    R"("jet":{"position":[1,2,3],"forward":[0,0,1],"right":[1,0,0]}})"));
    // In flight: the rounds the jet's gun has, its clip and reserve (the browser test's proof
    // that FIRE fires), not the rack's missiles.
    SceneObject& guns = w.object("Weapons", &jet);
    // The rack comes first in the weapon list and holds 4 missiles, so counting it would give 664,
    // and taking the first weapon would give 4.
    auto& rack = guns.addComponent<WeaponLauncher>();
    rack.Seeker = true;
    rack.Ammo = 4;
    auto& gun = guns.addComponent<WeaponLauncher>();
    gun.Ammo = 60;
    gun.AmmoMax = 600;
    guns.addComponent<WeaponController>().WeaponLists = {&rack, &gun};
    // The clip of 60 and the reserve of 600 make 660, which takes the place of the stored 300.
    // With 22 left in the clip the sum falls to 622.
    EXPECT_EQ(status()["bullets"], 660);
    gun.Ammo = 22;
    EXPECT_EQ(status()["bullets"], 622);
}

}  // namespace
