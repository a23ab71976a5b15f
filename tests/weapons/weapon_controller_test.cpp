/*
 * Checks how a controller gathers launchers from its object's hierarchy, shares its target tags
 * with them and marks one as active. Each test builds a world, steps it so that components wake
 * and update, then drives the controller by index and reads the launchers' state back. Selection
 * changes at once, but the launchers' OnActive flags are read only after a further step.
 */
#include "weapons_fixture.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct TwoGuns : WeaponsWorld {
    SceneObject& round = bulletTemplate();
    SceneObject& plane = jet();
    WeaponLauncher& gun = launcher(plane, "Gun", &round);
    WeaponLauncher& rack = launcher(plane, "Rack", &round);
    // Made last: it collects the launchers when it wakes.
    WeaponController& controller = plane.addComponent<WeaponController>();
};

TEST(WeaponController, CollectsItsLaunchersInHierarchyOrderAndSelectsOne) {
    WeaponsWorld w;
    SceneObject& round = w.bulletTemplate();
    WeaponController* c = nullptr;
    WeaponLauncher *gun = nullptr, *rack = nullptr;
    {
        Scene::Batch batch(w.scene());  // as content is loaded: everything wakes together
        SceneObject& plane = w.jet();
        c = &plane.addComponent<WeaponController>();
        c->TargetTag = {"Boss"};
        gun = &w.launcher(plane, "Gun", &round);
        SceneObject& off = w.object("Spare", &plane);
        off.addComponent<WeaponLauncher>();
        off.setActive(false);  // inactive launchers are not collected
        // Sits one level deeper, under a pylon, so collecting must reach past direct children.
        rack = &w.launcher(w.object("Pylon", &plane), "Rack", &round);
    }
    w.step();
    struct {
        WeaponController& controller;
        WeaponLauncher& gun;
        WeaponLauncher& rack;
    } v{*c, *gun, *rack};
    ASSERT_EQ(v.controller.WeaponLists.size(), 2u);
    EXPECT_EQ(v.controller.WeaponLists[0].get(), &v.gun);
    EXPECT_EQ(v.controller.WeaponLists[1].get(), &v.rack);
    EXPECT_EQ(v.rack.TargetTag, (std::vector<std::string>{"Boss"}));
    EXPECT_TRUE(v.gun.OnActive);
    EXPECT_FALSE(v.rack.OnActive);
}

TEST(WeaponController, SwitchWrapsAndAnIndexPastTheListSelectsNothing) {
    TwoGuns w;
    w.step();
    w.controller.SwitchWeapon();
    EXPECT_EQ(w.controller.CurrentWeapon, 1);
    EXPECT_EQ(w.controller.GetCurrentWeapon(), &w.rack);
    // With two launchers, index 1 steps on to 0.
    w.controller.SwitchWeapon();
    EXPECT_EQ(w.controller.CurrentWeapon, 0);

    // Lets the fire delay pass, so that the missing round below is due to the index alone.
    w.step(10);
    w.controller.LaunchWeapon(5);
    // The index is stored unclamped: 5 against a list of two gives a null current weapon.
    EXPECT_EQ(w.controller.CurrentWeapon, 5);
    EXPECT_EQ(w.roots("Round").size(), 0u);
    EXPECT_EQ(w.controller.GetCurrentWeapon(), nullptr);
    w.step();
    EXPECT_FALSE(w.gun.OnActive);
    EXPECT_FALSE(w.rack.OnActive);

    w.controller.LaunchWeapon(1);
    EXPECT_EQ(w.rack.Ammo, 49);
    EXPECT_EQ(w.gun.Ammo, 50);
    w.controller.LaunchWeapon(-1);  // bad content: selects nothing, fires nothing
    EXPECT_EQ(w.controller.GetCurrentWeapon(), nullptr);
}

TEST(WeaponController, ADestroyedLauncherLeavesAHoleNotADanglingEntry) {
    TwoGuns w;
    w.step();
    // The gun reference must not be used after the next step.
    w.scene().destroy(&w.gun.object());
    w.step();
    EXPECT_EQ(w.controller.GetCurrentWeapon(), nullptr);
    w.controller.LaunchWeapon();  // nothing to fire, nothing reached
    // The emptied slot still counts, so index 0 moves to 1, where the rack has stayed.
    w.controller.SwitchWeapon();
    w.step();
    EXPECT_TRUE(w.rack.OnActive);
}

}  // namespace
