#include "weapons/combat_feedback.h"
#include "weapons/damage_manager.h"
#include "weapons/weapons_hud.h"
#include "weapons_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The player's jet with a gun and a rack, hit points, and the MISSILE button.
struct HudWorld : WeaponsWorld {
    SceneObject& round = bulletTemplate();
    SceneObject& missile = bulletTemplate("Missile", "Missile");
    SceneObject& plane = jet();
    WeaponLauncher& gun = launcher(plane, "Gun", &round);
    WeaponLauncher& rack = launcher(plane, "Rack", &missile);
    WeaponController& controller = plane.addComponent<WeaponController>();
    DamageManager& damage = plane.addComponent<DamageManager>();
    SceneObject& button = object("Missile");
    SceneObject& label = object("Label", &button);
    SceneObject& hudObject = object("Hud");
    WeaponsHud* hud = nullptr;

    HudWorld() {
        rack.Seeker = true;
        rack.Ammo = 4;
        rack.AmmoMax = 20;
        gun.Ammo = 60;
        gun.AmmoMax = 600;
        damage.HP = 1000;
        button.addComponent<FakeImage>();
        label.addComponent<FakeText>();
        hud = &hudObject.addComponent<WeaponsHud>();
        hud->MissileButton = &button;
        hud->MissileLabel = &label;
    }
    std::vector<std::string> frame() {
        platform.draws.clear();
        platform.fills.clear();
        step();
        return platform.labels();
    }
    bool shows(const std::string& text) {
        auto l = platform.labels();
        return std::find(l.begin(), l.end(), text) != l.end();
    }
};

}  // namespace

TEST(WeaponsHud, ReadsHealthGunAndMissilesAndDrivesTheMissileButton) {
    HudWorld w;
    w.frame();
    EXPECT_TRUE(w.shows("HP 1000 / 1000"));
    EXPECT_TRUE(w.shows("GUN 60 / 600"));
    EXPECT_TRUE(w.shows("MISSILES 4 + 20"));
    EXPECT_TRUE(w.button.activeSelf());
    EXPECT_EQ(w.label.getComponent<FakeText>()->text, "MISSILE\n24");
    EXPECT_EQ(w.button.getComponent<FakeImage>()->color, w.hud->ButtonColor);
    // The health bar: its fill is the share of hit points left.
    w.damage.HP = 250;
    w.frame();
    ASSERT_GE(w.platform.fills.size(), 2u);
    EXPECT_FLOAT_EQ(w.platform.fills[1].rect.width, w.hud->Width * 0.25f);
    EXPECT_EQ(w.platform.fills[1].color, w.hud->LowHealthColor);
    EXPECT_TRUE(w.shows("HP 250 / 1000"));
    // A reload in progress, and the reserve gone: the warning says where rounds come from.
    w.gun.Ammo = 0;
    w.frame();
    EXPECT_TRUE(w.gun.Reloading);
    w.frame();
    EXPECT_TRUE(w.platform.labels()[1].rfind("RELOADING ", 0) == 0) << w.platform.labels()[1];
    EXPECT_FALSE(w.hud->warned());
    w.gun.Reloading = false;
    w.gun.AmmoMax = 0;
    w.gun.Ammo = 0;
    w.frame();
    EXPECT_TRUE(w.hud->warned());
    EXPECT_TRUE(w.shows(w.hud->EmptyHint));
    // Out of missiles: the button greys.
    w.rack.Ammo = 0;
    w.rack.AmmoMax = 0;
    w.frame();
    EXPECT_EQ(w.label.getComponent<FakeText>()->text, "MISSILE\n0");
    EXPECT_EQ(w.button.getComponent<FakeImage>()->color, w.hud->ButtonEmptyColor);
}

TEST(WeaponsHud, AJetWithoutARackHidesTheMissileButtonAndAJetPutAwayIsNotRead) {
    HudWorld w;
    w.controller.WeaponLists = {&w.gun};
    w.frame();
    EXPECT_FALSE(w.button.activeSelf());
    EXPECT_FALSE(w.shows("MISSILES 4 + 20"));
    w.plane.setActive(false);
    EXPECT_TRUE(w.frame().empty());
}

TEST(WeaponsHud, Texts) {
    EXPECT_EQ(WeaponsHud::gunText(12, -20), "GUN 12 / 0");  // a reserve run below zero reads as empty
    EXPECT_EQ(WeaponsHud::missileText(1, 3, true), "MISSILES 1 + 3  LOCK");
    EXPECT_EQ(WeaponsHud::reloadingText(0.6f), "RELOADING 40%");
    EXPECT_EQ(WeaponsHud::buttonText(5, true), "MISSILE\nLOCKED 5");
    EXPECT_EQ(WeaponsHud::healthText(-5, 1000), "HP 0 / 1000");
}

// Below a quarter of its health the jet's bar blinks (bright, then faded, every BlinkPeriod)
// while its CombatFeedback says health is low; above it, or with no feedback, it holds still.
TEST(WeaponsHud, TheHealthBarBlinksWhileHealthIsLow) {
    struct Case {
        int hp;
        bool feedback;
        bool blinks;
    };
    for (const Case& c : {Case{200, true, true}, Case{600, true, false}, Case{200, false, false}}) {
        SCOPED_TRACE("HP " + std::to_string(c.hp) + (c.feedback ? " with feedback" : " without"));
        HudWorld w;
        if (c.feedback) w.plane.addComponent<CombatFeedback>();
        w.frame();  // starts with 1000 of 1000
        w.damage.HP = c.hp;
        std::vector<float> alphas;  // the bar's (the second fill's) alpha, every 0.1 s
        for (int i = 0; i < 10; ++i) {
            w.frame();
            ASSERT_GE(w.platform.fills.size(), 2u);
            alphas.push_back(w.platform.fills[1].color.a);
            w.stepSeconds(0.08);
        }
        const auto [lo, hi] = std::minmax_element(alphas.begin(), alphas.end());
        EXPECT_EQ(*hi - *lo > 0.5f, c.blinks) << *lo << ".." << *hi;
        EXPECT_GT(*hi, 0.9f);  // always shown bright for part of the time
    }
}
