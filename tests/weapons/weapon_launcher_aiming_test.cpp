#include "weapons_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// A seeking launcher at the origin looking along +z, a camera beside it, and
// enemies as sphere colliders.
struct LockWorld : WeaponsWorld {
    SceneObject& missile = bulletTemplate("Missile", "Missile");
    SceneObject& plane = jet();
    WeaponLauncher& rack = launcher(plane, "Rack", &missile);
    WeaponController& controller = plane.addComponent<WeaponController>();
    SceneObject& cam = object("Camera");
    std::shared_ptr<Texture> lockOn = testTexture(64, 32), locked = testTexture(41, 41), cross = testTexture(20, 20);

    LockWorld() {
        plane.getComponent<FakeCollider>()->radius = 0.1f;
        plane.transform().setPosition({0, 0, -0.5f});  // the rack sits at the origin
        rack.object().transform().setLocalPosition({0, 0, 0.5f});
        rack.Seeker = true;
        rack.TargetLockOnTexture = lockOn;
        rack.TargetLockedTexture = locked;
        rack.CrosshairTexture = cross;
        controller.ShowCrosshair = true;  // the controller copies it into its launchers
        platform.mainCam = &cam.addComponent<FakeCamera>();
        stepSeconds(5);  // the lock delay counts from the last release, at 0
    }
    SceneObject& enemy(const std::string& name, Vec3 at, float radius = 0.5f, const std::string& tag = "Enemy") {
        SceneObject& e = object(name);
        e.setTag(tag);
        e.transform().setPosition(at);
        e.addComponent<FakeCollider>().radius = radius;
        return e;
    }
    // One frame with its physics step, lock update and GUI pass.
    void frame() {
        platform.draws.clear();
        step();
    }
};

TEST(WeaponLauncherLock, LocksTheMomentAnEnemyEntersTheConeAfterALongWait) {
    LockWorld w;
    SceneObject& e = w.enemy("Bandit", {100, 0, 10});  // outside the cone
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    e.transform().setPosition({30, 0, 100});  // cos 0.958, 104 units
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &e);
    // Leaving the cone releases it, and the delay starts again from the release.
    e.transform().setPosition({100, 0, 10});
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    e.transform().setPosition({30, 0, 100});
    w.stepSeconds(1.9);
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    w.stepSeconds(0.2);
    EXPECT_EQ(w.rack.lockedTarget(), &e);
}

TEST(WeaponLauncherLock, TheAimedEnemyIsTakenWithoutConeTestAndOthersOfItsTagAreSkipped) {
    LockWorld w;
    // Large and close: the ray meets it on the axis though its centre lies in the cone.
    SceneObject& big = w.enemy("Carrier", {4, 0, 12}, 6);
    SceneObject& near = w.enemy("Bandit", {2, 0, 5});  // nearer, inside the cone, not on the ray
    w.frame();
    EXPECT_EQ(w.rack.AimObject.get(), &big);
    EXPECT_EQ(w.rack.lockedTarget(), &big);

    // Off the cone the ray still picks it, and the cone test of the release lets it go in
    // the same frame; the nearer enemy of the tag was never considered.
    big.transform().setPosition({15, 0, 10});
    big.getComponent<FakeCollider>()->radius = 16;
    w.frame();
    EXPECT_EQ(w.rack.AimObject.get(), &big);
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    (void)near;
}

TEST(WeaponLauncherLock, NearestCandidateWinsAndALaterTagOverridesAnEarlierOne) {
    LockWorld w;
    w.rack.TargetTag = {"Enemy", "Boss"};
    w.controller.TargetTag = w.rack.TargetTag;
    w.enemy("Far", {0, 10, 150});
    SceneObject& near = w.enemy("Near", {0, -10, 120});
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &near);
    SceneObject& boss = w.enemy("Boss", {0, 20, 190}, 0.5f, "Boss");
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &boss);
}

// The lock as a walk of every object of the target tags, the way the rack chose before
// it asked the scene's grid: the aimed object of a tag when in range, else the nearest
// in the cone within DistanceLock (the first in creation order of equals), a later tag
// replacing an earlier one; then the release of one out of range or cone.
SceneObject* lockByWalk(const WeaponLauncher& rack, Scene& scene, SceneObject* previous) {
    SceneObject* target = previous;
    const Vec3 pos = rack.transform().position(), fwd = rack.transform().forward();
    auto cosine = [&](const Vec3& op) { return math::dot(math::normalize(op - pos), fwd); };
    for (const std::string& tag : rack.TargetTag) {
        const std::vector<SceneObject*> found = scene.findObjectsWithTag(tag);
        if (found.empty()) continue;
        SceneObject* aim = rack.AimObject.get();
        if (aim && aim->compareTag(tag)) {
            if (math::distance(aim->transform().position(), pos) < rack.DistanceLock) target = aim;
            continue;
        }
        float best = 2147483648.0f;
        for (SceneObject* o : found) {
            const Vec3 op = o->transform().position();
            if (cosine(op) < rack.AimDirection) continue;
            const float d = math::distance(op, pos);
            if (d < best && d < rack.DistanceLock) target = o, best = d;
        }
    }
    if (target) {
        const Vec3 op = target->transform().position();
        if (math::distance(op, pos) > rack.DistanceLock || cosine(op) <= rack.AimDirection) target = nullptr;
    }
    return target;
}

TEST(WeaponLauncherLock, TheGridsChoiceIsTheWalksOnSeededCrowds) {
    struct Case {
        const char* name;
        uint64_t seed;
        int enemies;
        float spread;
        float distanceLock;
    };
    const Case cases[] = {
        {"a crowd around the rack", 31, 150, 600.0f, 400.0f},
        {"a wide field, long lock", 32, 300, 4000.0f, 1500.0f},
        {"packed close", 33, 60, 60.0f, 45.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LockWorld w;
        Random::seed(k.seed);
        w.rack.TargetTag = {"Enemy", "Boss"};
        w.controller.TargetTag = w.rack.TargetTag;
        w.rack.TimeToLock = 0;
        w.rack.AimDirection = 0.5f;
        w.rack.DistanceLock = k.distanceLock;
        std::vector<SceneObject*> crowd;
        for (int i = 0; i < k.enemies; ++i) {
            const Vec3 at{Random::range(-k.spread, k.spread), Random::range(-k.spread, k.spread) * 0.2f,
                          Random::range(-k.spread, k.spread)};
            const std::string tag = i % 5 == 0 ? "Boss" : "Enemy";
            crowd.push_back(&w.enemy(fmt::format("e{}", i), at, 0.5f, tag));
            // Its mirror image across the rack's axis: as near, at the same cosine.
            if (i % 4 == 0) crowd.push_back(&w.enemy(fmt::format("m{}", i), {-at.x, -at.y, at.z}, 0.5f, tag));
        }
        int locks = 0;
        for (int round = 0; round < 40; ++round) {
            for (SceneObject* o : crowd)
                if (Random::range(0, 4) == 0)
                    o->transform().setPosition(o->transform().position() +
                                               Vec3(Random::range(-50.0f, 50.0f), 0, Random::range(-50.0f, 50.0f)) *
                                                   (k.spread / 300.0f));
            w.plane.transform().setRotation(math::euler(Random::range(-20.0f, 20.0f), Random::range(0.0f, 360.0f), 0));
            if (round % 7 == 0) w.rack.Unlock();
            SceneObject* previous = w.rack.lockedTarget();
            w.frame();
            SceneObject* expected = round % 7 == 0 ? previous : lockByWalk(w.rack, w.scene(), previous);
            if (round % 7 != 0) {
                ASSERT_EQ(w.rack.lockedTarget(), expected) << "round " << round;
            }
            locks += w.rack.lockedTarget() != nullptr;
        }
        EXPECT_GT(locks, 5);  // the crowd does give locks to compare
    }
}

TEST(WeaponLauncherLock, ConeBoundaryLocksAndReleasesInOneFrameAndRangeIsStrict) {
    LockWorld w;
    SceneObject& e = w.enemy("Edge", {30, 0, 40});  // cosine exactly 0.8
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);  // acquired, then released: the delay restarts
    e.transform().setPosition({0, 10, 100});
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    w.stepSeconds(2.1);
    EXPECT_EQ(w.rack.lockedTarget(), &e);

    // Exactly at DistanceLock: kept once locked (release needs more), and no lockable frame.
    e.transform().setPosition({0, 120, 160});  // 200 units, cosine 0.8: on the boundary too
    e.transform().setPosition({0, 0, 200});
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &e);
    int lockOnFrames = 0;
    for (auto& d : w.platform.draws) lockOnFrames += d.texture == w.lockOn.get();
    EXPECT_EQ(lockOnFrames, 0);
    EXPECT_EQ(w.platform.labels(), (std::vector<std::string>{"LOCK 200 m"}));

    // Not acquired at exactly DistanceLock.
    w.rack.Unlock();
    w.stepSeconds(3);
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
}

TEST(WeaponLauncherLock, FramesAreCentredOnTheTargetAndTheLabelNamesItsDistance) {
    LockWorld w;
    SceneObject& e = w.enemy("Bandit", {10, 5, 120.9f});
    w.frame();
    ASSERT_EQ(w.rack.lockedTarget(), &e);
    w.frame();
    Vec3 s = w.platform.worldToScreenPoint(*w.platform.mainCam, e.transform().position());
    float H = static_cast<float>(Screen::height());
    int lockedFrames = 0, lockOnFrames = 0;
    for (auto& d : w.platform.draws) {
        if (d.texture == w.locked.get()) {
            ++lockedFrames;
            EXPECT_FLOAT_EQ(d.rect.x, s.x - 20);  // 41 / 2 rounds towards zero
            EXPECT_FLOAT_EQ(d.rect.y, (H - s.y) - 20);
            EXPECT_FLOAT_EQ(d.rect.width, 41);
        }
        if (d.texture == w.lockOn.get()) {
            ++lockOnFrames;
            EXPECT_FLOAT_EQ(d.rect.x, s.x - 32);
            EXPECT_FLOAT_EQ(d.rect.y, (H - s.y) - 16);
        }
    }
    EXPECT_EQ(lockedFrames, 1);
    EXPECT_EQ(lockOnFrames, 1);  // the locked target gets both
    ASSERT_EQ(w.platform.labels().size(), 1u);
    EXPECT_EQ(w.platform.labels()[0], "LOCK 121 m");  // 121.4 rounded down
    for (auto& d : w.platform.draws)
        if (!d.label.empty()) {
            EXPECT_FLOAT_EQ(d.rect.x, s.x + 40);
            EXPECT_FLOAT_EQ(d.rect.y, H - s.y - 10);  // its 30-pixel line centred beside the frame
        }

    // More than 60 degrees off the camera's axis: no frame, no label, though still locked.
    w.cam.transform().setRotation(math::euler(0, 70, 0));
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &e);
    EXPECT_TRUE(w.platform.labels().empty());
    for (auto& d : w.platform.draws) EXPECT_TRUE(d.texture != w.locked.get() && d.texture != w.lockOn.get());
}

// The flight's buttons (tagged HudControl) stay readable: a frame that would sit on one is not
// drawn while its target flies behind it, and the lock distance goes to the frame's left where
// a button is on its right, or is left out with buttons on both sides.
TEST(WeaponLauncherLock, FramesAndTheLockDistanceKeepOffTheFlightsButtons) {
    LockWorld w;
    SceneObject& e = w.enemy("Bandit", {10, 5, 120.9f});
    w.frame();
    ASSERT_EQ(w.rack.lockedTarget(), &e);
    const Vec3 s = w.platform.worldToScreenPoint(*w.platform.mainCam, e.transform().position());
    const float x = s.x, y = Screen::height() - s.y;  // the target on the GUI's screen, y down
    const float rightOfFrame = x + 40 + 20, leftOfFrame = x - 40 - 120;
    struct Case {
        const char* name;
        std::vector<GuiRect> buttons;
        int frames;
        int labels;
        float labelX;
    };
    const Case cases[] = {
        {"no button near", {{0, 0, 50, 50}}, 2, 1, x + 40},
        {"a button under the target: no frame, no distance", {{x - 10, y - 10, 20, 20}}, 0, 0, 0},
        {"a button right of the frame: the distance on its left", {{rightOfFrame, y - 5, 60, 10}}, 2, 1,
         x - 40 - 11 * 10},
        {"buttons on both sides: no distance", {{rightOfFrame, y - 5, 60, 10}, {leftOfFrame, y - 5, 60, 10}}, 2, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.platform.tagged["HudControl"] = c.buttons;
        w.frame();
        int frames = 0;
        std::vector<GuiRect> labels;
        for (auto& d : w.platform.draws) {
            if (d.texture == w.locked.get() || d.texture == w.lockOn.get()) ++frames;
            if (!d.label.empty()) labels.push_back(d.rect);
        }
        EXPECT_EQ(frames, c.frames);
        ASSERT_EQ(labels.size(), static_cast<size_t>(c.labels));
        if (c.labels) {
            EXPECT_FLOAT_EQ(labels[0].x, c.labelX);
        }
    }
}

// A phone's 1080 lines: the frames, the label and the cross grow by 1080 / 720, still centred on
// their points; a screen of 720 lines or fewer keeps their own size (checked above).
TEST(WeaponLauncherLock, OnATallScreenTheFramesLabelAndCrossGrowWithIt) {
    LockWorld w;
    struct ScreenSize {
        ScreenSize() { Screen::setSize(2340, 1080); }
        ~ScreenSize() { Screen::setSize(1280, 720); }
    } phone;
    SceneObject& e = w.enemy("Bandit", {10, 5, 120.9f});
    w.frame();
    ASSERT_EQ(w.rack.lockedTarget(), &e);
    w.frame();
    const Vec3 s = w.platform.worldToScreenPoint(*w.platform.mainCam, e.transform().position());
    const float H = 1080, u = 1.5f;
    int frames = 0, crosses = 0, labels = 0;
    for (auto& d : w.platform.draws) {
        if (d.texture == w.locked.get() || d.texture == w.lockOn.get()) {
            ++frames;
            EXPECT_FLOAT_EQ(d.rect.width, d.texture->width() * u);
            EXPECT_FLOAT_EQ(d.rect.height, d.texture->height() * u);
            EXPECT_NEAR(d.rect.x + d.rect.width / 2, s.x, 1.0f);  // whole-pixel corners
            EXPECT_NEAR(d.rect.y + d.rect.height / 2, H - s.y, 1.0f);
        } else if (d.texture == w.cross.get()) {
            ++crosses;
            EXPECT_FLOAT_EQ(d.rect.width, 20 * u);
        } else if (!d.label.empty()) {
            ++labels;
            EXPECT_FLOAT_EQ(d.fontSize, 18 * u);
            EXPECT_FLOAT_EQ(d.rect.x, s.x + 40 * u);  // beside the larger frame, not under it
            EXPECT_FLOAT_EQ(d.rect.height, 30 * u);
        }
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(crosses, 1);
    EXPECT_EQ(labels, 1);
}

TEST(WeaponLauncherLock, TheAimPointIgnoresTheLaunchersOwnMissilesAndTheCrosshairEasesIn) {
    LockWorld w;
    w.rack.Seeker = false;
    SceneObject& wall = w.enemy("Wall", {0, 0, 50}, 1, "Untagged");
    w.frame();
    EXPECT_TRUE(math::approxEqual(w.rack.AimPoint, Vec3(0, 0, 49)));
    EXPECT_EQ(w.rack.AimObject.get(), &wall);
    SceneObject& own = w.enemy("OwnMissile", {0, 0, 10}, 1, "Missile");
    w.frame();
    EXPECT_TRUE(math::approxEqual(w.rack.AimPoint, Vec3(0, 0, 49)));  // unchanged
    EXPECT_EQ(w.rack.AimObject.get(), &wall);
    w.scene().destroy(&own);
    w.scene().destroy(&wall);
    w.step();
    w.frame();
    EXPECT_TRUE(math::approxEqual(w.rack.AimPoint, Vec3(0, 0, 10000)));
    EXPECT_EQ(w.rack.AimObject.get(), nullptr);

    // Each GUI pass closes a fifth of the gap to the projected aim point.
    w.rack.crosshairPos = {0, 0, 0};
    Vec3 s = w.platform.worldToScreenPoint(*w.platform.mainCam, w.rack.AimPoint);
    w.frame();
    EXPECT_NEAR(w.rack.crosshairPos.x, s.x / 5, 1e-3f);
    w.frame();
    EXPECT_NEAR(w.rack.crosshairPos.x, s.x / 5 + (s.x - s.x / 5) / 5, 1e-3f);
}

TEST(WeaponLauncherLock, MissilesLeaveWithTheLockedTargetAndADestroyedTargetJustStopsCounting) {
    LockWorld w;
    SceneObject& e = w.enemy("Bandit", {0, 10, 100});
    w.frame();
    ASSERT_EQ(w.rack.lockedTarget(), &e);
    w.rack.Shoot();
    auto missiles = w.roots("Missile");
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0]->getComponent<MoverBullet>()->Target.get(), &e);
    w.scene().destroy(&e);
    w.step();
    EXPECT_EQ(w.rack.lockedTarget(), nullptr);
    // No release happened, so the next candidate is locked at once.
    SceneObject& next = w.enemy("Next", {0, -10, 100});
    w.frame();
    EXPECT_EQ(w.rack.lockedTarget(), &next);
}

}  // namespace

namespace {
// A gun beside the rack, both the player's (AlwaysActive), the gun selected.
struct TwoWeaponWorld : LockWorld {
    SceneObject& round = bulletTemplate("Round", "Round");
    WeaponLauncher& gun = launcher(plane, "Gun", &round);
    TwoWeaponWorld() {
        rack.AlwaysActive = true;
        gun.AlwaysActive = true;
        rack.SoundLocked = SoundClip{"lock_tone"};
        controller.WeaponLists = {&rack, &gun};
        controller.CurrentWeapon = 1;
    }
    int tones() {
        auto* s = rack.object().getComponent<FakeSource>();
        return s ? static_cast<int>(std::count(s->oneShots.begin(), s->oneShots.end(), "lock_tone")) : 0;
    }
};
}  // namespace

// The player's rack takes and keeps its lock, beeps once for it and draws "LOCK <m> m" while
// the gun is the selected launcher; firing the gun leaves it locked, and the rack fires by
// its own index with the lock it holds. An enemy's launcher (not AlwaysActive) does not lock
// unless selected.
TEST(WeaponLauncherLock, ThePlayersRackLocksWhileTheGunIsSelected) {
    TwoWeaponWorld w;
    SceneObject& e = w.enemy("Bandit", {0, 0, 150});
    w.frame();
    EXPECT_EQ(w.controller.CurrentWeapon, 1);
    EXPECT_EQ(w.rack.lockedTarget(), &e);
    EXPECT_EQ(w.tones(), 1);
    for (int i = 0; i < 10; ++i) {
        w.controller.LaunchWeapon(1);
        w.frame();
    }
    EXPECT_EQ(w.rack.lockedTarget(), &e);
    EXPECT_EQ(w.tones(), 1);  // once per lock, not per frame
    EXPECT_EQ(w.platform.labels(), (std::vector<std::string>{"LOCK 150 m"}));
    const int clip = w.rack.Ammo;
    w.controller.LaunchWeapon(0);
    EXPECT_EQ(w.rack.Ammo, clip - 1);
    EXPECT_EQ(w.controller.CurrentWeapon, 0);

    TwoWeaponWorld enemy;
    enemy.rack.AlwaysActive = false;
    enemy.frame();  // the controller's choice reaches the launchers
    enemy.enemy("Bandit", {0, 0, 150});
    enemy.frame();
    EXPECT_EQ(enemy.rack.lockedTarget(), nullptr);
}
