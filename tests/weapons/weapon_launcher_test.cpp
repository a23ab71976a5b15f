#include "weapons_fixture.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct GunWorld : WeaponsWorld {
    SceneObject& round = bulletTemplate();
    SceneObject& plane = jet();
    WeaponLauncher& gun = launcher(plane, "Gun", &round);
    WeaponController& controller = plane.addComponent<WeaponController>();

    // Frames of dt with one fire request after each, as a held trigger.
    int holdFire(int frames, double dt = 0.02) {
        size_t before = roots("Round").size();
        for (int i = 0; i < frames; ++i) {
            step(1, dt);
            gun.Shoot();
        }
        return static_cast<int>(roots("Round").size() - before);
    }
};

struct CadenceCase {
    float fireRate;
    int shotsInOneSecond;
};

class Cadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(Cadence, AHeldTriggerFiresOncePerTwiceTheFireRate) {
    GunWorld w;
    w.gun.FireRate = GetParam().fireRate;
    w.gun.Ammo = 1000;
    w.round.getComponent<MoverBullet>()->Lifetime = 100;
    EXPECT_EQ(w.holdFire(50), GetParam().shotsInOneSecond);
}

INSTANTIATE_TEST_SUITE_P(WeaponLauncher, Cadence,
                         ::testing::Values(CadenceCase{0.1f, 5}, CadenceCase{0.05f, 8}, CadenceCase{0.5f, 1}));

TEST(WeaponLauncher, OutletsTakeTurnsAndShellsLeaveFromThePortAfterTheAdvance) {
    GunWorld w;
    w.round.getComponent<MoverBullet>()->Lifetime = 100;
    SceneObject& shell = w.scene().createTemplate("Case");
    shell.addComponent<FakeBody>();
    w.gun.Shell = &shell;
    std::vector<SceneObject*> outs, ports;
    for (int i = 0; i < 2; ++i) {
        SceneObject& o = w.object("Outlet" + std::to_string(i), &w.gun.object());
        o.transform().setLocalPosition({static_cast<float>(i * 10), 0, 0});
        w.gun.MissileOuter.emplace_back(&o);
        outs.push_back(&o);
    }
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = w.object("Port" + std::to_string(i), &w.gun.object());
        o.transform().setLocalPosition({static_cast<float>(100 + i), 0, 0});
        w.gun.ShellOuter.emplace_back(&o);
        ports.push_back(&o);
    }
    w.gun.FireRate = 0.01f;
    std::vector<int> outletUsed, portUsed;
    for (int shot = 0; shot < 4; ++shot) {
        w.step(3);
        auto before = w.roots("Round").size();
        w.gun.Shoot();
        auto rounds = w.roots("Round");
        ASSERT_EQ(rounds.size(), before + 1);
        outletUsed.push_back(static_cast<int>(rounds.back()->transform().position().x / 10));
        auto cases = w.roots("Case");
        portUsed.push_back(static_cast<int>(cases.back()->transform().position().x - 100 + 0.5f));
        // Pushed along the port's forward axis with ShellOutForce.
        EXPECT_TRUE(math::approxEqual(cases.back()->getComponent<FakeBody>()->forces.at(0), Vec3(0, 0, 300)));
    }
    EXPECT_EQ(outletUsed, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(portUsed, (std::vector<int>{1, 0, 1, 0}));
}

TEST(WeaponLauncher, AnEmptyClipFiresNothingPlaysNothingCountsNothing) {
    GunWorld w;
    Statistics& stats = w.counters();
    w.gun.Planes = true;
    w.gun.Minigun = true;
    w.gun.SoundGun = {SoundClip{"gun_shot"}};
    w.gun.Ammo = 0;
    w.step(10);
    w.gun.Shoot();
    EXPECT_EQ(w.roots("Round").size(), 0u);
    EXPECT_TRUE(w.gun.object().getComponent<FakeSource>()->oneShots.empty());
    EXPECT_EQ(stats.BulletsCountss, 0);

    // InfinityAmmo fires from an empty clip, and while reloading.
    w.gun.InfinityAmmo = true;
    w.gun.Shoot();
    EXPECT_EQ(w.roots("Round").size(), 1u);
    EXPECT_EQ(stats.BulletsCountss, 1);
    EXPECT_EQ(WeaponsWorld::textOf(stats.BulletText), "1");
    EXPECT_EQ(w.gun.object().getComponent<FakeSource>()->oneShots, (std::vector<std::string>{"gun_shot"}));
}

TEST(WeaponLauncher, ProjectilesCarryOwnerTargetTagsAndThePushAlongTheSpreadDirection) {
    GunWorld w;
    w.plane.getComponent<FakeBody>()->velocity = {0, 0, 50};
    w.controller.TargetTag = {"Enemy", "Boss"};
    w.gun.RigidbodyProjectile = true;
    w.gun.Spread = 0;
    w.gun.NumBullet = 3;
    w.step(10);  // the controller copies its tags at creation and start
    w.gun.Shoot();
    auto rounds = w.roots("Round");
    ASSERT_EQ(rounds.size(), 3u);
    for (SceneObject* r : rounds) {
        auto* mover = r->getComponent<MoverBullet>();
        auto* dmg = r->getComponent<Damage>();
        EXPECT_EQ(mover->Owner.get(), &w.plane);  // the launcher's root: the aircraft
        EXPECT_EQ(dmg->Owner.get(), &w.plane);
        EXPECT_EQ(mover->TargetTag, (std::vector<std::string>{"Enemy", "Boss"}));
        EXPECT_EQ(dmg->TargetTag, (std::vector<std::string>{"Enemy", "Boss"}));
        auto* body = r->getComponent<FakeBody>();
        EXPECT_TRUE(math::approxEqual(body->velocity, Vec3(0, 0, 50)));  // the owner's velocity
        ASSERT_EQ(body->forces.size(), 1u);
        EXPECT_TRUE(math::approxEqual(body->forces[0], Vec3(0, 0, 8000)));
    }
}

// Levels keep their jets in a plain folder object ("Jets/MissilePlayer"): the owner is still
// the jet, the body that fired, so its own missiles ignore it and kills are credited to it.
TEST(WeaponLauncher, AJetKeptInAFolderOwnsItsShots) {
    WeaponsWorld w;
    SceneObject& round = w.bulletTemplate();
    SceneObject& folder = w.object("Jets");
    SceneObject& plane = w.jet();
    plane.setParent(&folder, false);
    SceneObject& rack = w.object("Rack", &plane);
    WeaponLauncher& gun = w.launcher(rack, "Rail", &round);
    w.step(10);
    gun.Shoot();
    auto rounds = w.roots("Round");
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(gun.Owner.get(), &plane);
    EXPECT_EQ(rounds[0]->getComponent<Damage>()->Owner.get(), &plane);
}

TEST(WeaponLauncher, MuzzleFlashMovesToTheNextOutletAndDiesAfterItsLifeTime) {
    GunWorld w;
    SceneObject& flash = w.scene().createTemplate("Flash");
    w.gun.Muzzle = &flash;
    w.gun.MuzzleLifeTime = 0.5f;
    SceneObject& a = w.object("A", &w.gun.object());
    SceneObject& b = w.object("B", &w.gun.object());
    w.gun.MissileOuter = {&a, &b};
    w.step(10);
    w.gun.Shoot();
    ASSERT_EQ(b.childCount(), 1u);  // fired from A, waits at B whose turn is next
    EXPECT_EQ(b.child(0)->name(), "Flash");
    w.stepSeconds(0.48);
    EXPECT_EQ(b.childCount(), 1u);
    w.stepSeconds(0.04);
    EXPECT_EQ(b.childCount(), 0u);
}

struct ReloadWorld : GunWorld {
    ReloadWorld(int clip, int reserve) {
        gun.Ammo = clip;
        gun.AmmoMax = reserve;
        gun.Minigun = true;
        gun.isAmmoRestrict = true;
        gun.SoundReloading = {"reload_start"};
        gun.SoundReloaded = {"reload_end"};
        SceneObject& t = object("AmmoText");
        t.addComponent<FakeText>();
        gun.ShowAmmo = &t;
        platform.setInt("Bullets", reserve);
        platform.setInt("showshowandar1", 1);
        step(2);  // start; the controller makes the gun active
    }
    std::string text() { return textOf(gun.ShowAmmo); }
    void emptyClip() {
        gun.Ammo = 0;
        step();
    }
};

// The automatic reload of an empty clip takes a whole clip, or what the reserve still holds
// when that is less: the reserve never goes below zero (it did, and the stored negative
// count ate into the next rounds bought).
TEST(WeaponLauncher, AnAutomaticReloadTakesNoMoreThanTheReserveHolds) {
    struct Case {
        int clip, reserve;
        int ammoAfter, reserveAfter;
    };
    for (const Case& c : {Case{50, 120, 50, 70}, Case{50, 50, 50, 0}, Case{50, 30, 30, 0}, Case{50, 1, 1, 0}}) {
        ReloadWorld w(c.clip, c.reserve);
        w.emptyClip();
        w.stepSeconds(1.0);
        EXPECT_EQ(w.gun.Ammo, c.ammoAfter) << c.clip << "/" << c.reserve;
        EXPECT_EQ(w.gun.AmmoMax, c.reserveAfter) << c.clip << "/" << c.reserve;
        EXPECT_EQ(w.platform.getInt("Bullets"), c.reserveAfter) << c.clip << "/" << c.reserve;
    }
    ReloadWorld w(50, 30);
    w.emptyClip();
    EXPECT_TRUE(w.gun.Reloading);
    EXPECT_NEAR(w.gun.ReloadingProcess, 1.0f, 1e-4f);
    w.stepSeconds(0.5);
    EXPECT_NEAR(w.gun.ReloadingProcess, 0.5f, 1e-3f);
    w.stepSeconds(0.5);
    EXPECT_FALSE(w.gun.Reloading);
    EXPECT_EQ(w.gun.Ammo, 30);
    EXPECT_EQ(w.gun.AmmoMax, 0);
    w.gun.mymaxAmo = 5;  // not forced to 0 while the text is refreshed
    w.platform.setInt("MiniGunaxzeronow", 1);  // shows the text through the exhausted branch
    w.step();
    EXPECT_EQ(w.text(), "Ammo :30/0");
    w.platform.setInt("MiniGunaxzeronow", 0);

    // The next reload finds the reserve empty.
    w.emptyClip();
    w.stepSeconds(1.0);
    EXPECT_TRUE(TestWorld::logged("ammoend0"));
    EXPECT_EQ(w.platform.getInt("MiniGunaxzeronow"), 1);
    EXPECT_EQ(w.gun.mymaxAmo, 0);
    EXPECT_EQ(w.gun.Ammo, 0);
    auto* src = w.gun.object().getComponent<FakeSource>();
    EXPECT_EQ(src->oneShots, (std::vector<std::string>{"reload_start", "reload_end", "reload_start", "reload_end"}));
}

// Rounds bought or rewarded after a launcher ran dry reach it: its empty mark goes as soon
// as the store holds rounds again, and the next reload fills the clip from them.
TEST(WeaponLauncher, AnExhaustedLauncherTakesRoundsBoughtAfterItRanDry) {
    ReloadWorld w(50, 0);
    w.emptyClip();
    w.stepSeconds(1.2);  // the reload finds nothing
    EXPECT_EQ(w.platform.getInt("MiniGunaxzeronow"), 1);
    EXPECT_EQ(w.gun.AmmoMax, 0);
    w.step();
    EXPECT_EQ(w.gun.AmmoMax, 0);  // still dry: the mark holds the reserve at 0

    w.platform.setInt("Bullets", 500);  // a purchase in the pause panel's reward
    w.step();
    EXPECT_EQ(w.platform.getInt("MiniGunaxzeronow"), 0);
    EXPECT_EQ(w.gun.AmmoMax, 500);
    w.stepSeconds(1.2);
    EXPECT_EQ(w.gun.Ammo, 50);
    EXPECT_EQ(w.gun.AmmoMax, 450);
    EXPECT_EQ(w.platform.getInt("Bullets"), 450);

    // The missile rack the same way, with its own mark.
    WeaponLauncher& rack = w.launcher(w.plane, "Rack", nullptr);
    rack.MissilePlane = true;
    rack.isAmmoRestrict = true;
    w.platform.setInt("Missiles", 8);
    w.platform.setInt("ammomaxzeronow", 1);
    w.step();
    EXPECT_EQ(w.platform.getInt("ammomaxzeronow"), 0);
    EXPECT_EQ(rack.AmmoMax, 8);
}

TEST(WeaponLauncher, AnUnwrittenStoredCountTakesTheLaunchersReserve) {
    GunWorld w;
    w.gun.Minigun = true;
    w.gun.isAmmoRestrict = true;
    w.gun.AmmoMax = 450;
    w.step();
    EXPECT_EQ(w.platform.getInt("Bullets"), 450);
    EXPECT_TRUE(TestWorld::logged("startamotxt0"));
    EXPECT_FALSE(TestWorld::logged(" fair  bbbbbaaddddd"));  // a debug line: off by default
    EXPECT_FALSE(TestWorld::logged(" fair  bbbbbaaddddd", LogLevel::Debug));
    Log::setDebug(true);
    w.step();
    Log::setDebug(false);
    EXPECT_TRUE(TestWorld::logged(" fair  bbbbbaaddddd", LogLevel::Debug));  // "showshowandar1" is 0
    w.platform.setInt("Bullets", 120);
    w.step();
    EXPECT_EQ(w.gun.AmmoMax, 120);
}

// RELOAD takes what the clip lacks from the reserve, no more than it holds, and writes the
// stored count (the store's count came back the next frame: a refill for free), and does
// nothing with an empty reserve or on a jet that is put away.
TEST(WeaponLauncher, ReloadTakesWhatTheClipLacksFromTheReserve) {
    struct Case {
        int ammo, reserve;
        int ammoAfter, reserveAfter;
    };
    for (const Case& c : {Case{10, 100, 50, 60}, Case{0, 30, 30, 0}, Case{0, 0, 0, 0}, Case{50, 100, 50, 100}}) {
        GunWorld w;
        w.step();
        w.gun.Ammo = c.ammo;
        w.gun.AmmoMax = c.reserve;
        w.gun.Reload();
        EXPECT_EQ(w.gun.Ammo, c.ammoAfter) << c.ammo << "/" << c.reserve;
        EXPECT_EQ(w.gun.AmmoMax, c.reserveAfter) << c.ammo << "/" << c.reserve;
    }
    {
        GunWorld w;
        w.gun.Minigun = true;
        w.gun.isAmmoRestrict = true;
        w.step();
        w.platform.setInt("Bullets", 100);
        w.step();
        w.gun.Ammo = 10;
        w.gun.Reload();
        EXPECT_EQ(w.platform.getInt("Bullets"), 60);
        w.step();  // the store's count is read back
        EXPECT_EQ(w.gun.AmmoMax, 60);
        EXPECT_EQ(w.gun.ammoText(), "Ammo :50/60");
    }
    GunWorld w;
    w.step();
    w.gun.Ammo = 10;
    w.gun.AmmoMax = 100;
    w.plane.setActive(false);
    w.gun.Reload();
    EXPECT_EQ(w.gun.Ammo, 10);
    EXPECT_EQ(w.gun.AmmoMax, 100);
}

TEST(WeaponLauncher, AnInactiveLauncherKeepsItsClipAndDoesNotReload) {
    GunWorld w;
    WeaponLauncher& rack = w.launcher(w.plane, "Rack", nullptr);
    w.controller.WeaponLists.emplace_back(&rack);
    w.step();
    rack.Ammo = 0;
    w.step(100);
    EXPECT_FALSE(rack.Reloading);
    w.controller.SwitchWeapon();
    w.step(2);
    EXPECT_TRUE(rack.Reloading);
}

TEST(WeaponLauncher, ABarrelSpinsAfterAShotAndComesToRest) {
    GunWorld w;
    SceneObject& barrels = w.object("Barrels", &w.gun.object());
    w.gun.TorqueObject = &barrels;
    w.gun.TorqueSpeedAxis = {0, 0, 900};
    w.step(10);
    w.gun.Shoot();
    w.step();
    float first = math::angle(barrels.transform().localRotation(), math::kIdentity);
    EXPECT_NEAR(first, 18.0f, 0.01f);  // 900 degrees per second for one 0.02 s frame
    w.stepSeconds(10);
    Quat rest = barrels.transform().localRotation();
    w.step(10);
    EXPECT_LT(math::angle(barrels.transform().localRotation(), rest), 0.01f);
}

}  // namespace
