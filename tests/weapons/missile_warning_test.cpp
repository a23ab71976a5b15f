// The incoming-missile warning: on while a missile homes on the jet, a tone per
// interval, the HUD cue (hidden under panels), and how each missile ended.
#include "weapons_fixture.h"
#include "weapons/missile_warning.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

struct WarningWorld : WeaponsWorld {
    SceneObject& me = jet();
    MissileWarning& warning = me.addComponent<MissileWarning>();

    WarningWorld() {
        warning.Tone = SoundClip{"missile_warning"};
        warning.ToneInterval = 0.5f;
    }

    // An enemy missile at `at`, homing on `target` (none: flying free).
    SceneObject& missile(const Vec3& at, SceneObject* target, const std::string& tag = "EnemyRound") {
        SceneObject& m = object("Missile");
        m.setTag(tag);
        m.transform().setPosition(at);
        auto& mover = m.addComponent<MoverMissile>();
        mover.LifeTime = 100;
        mover.Speed = 0;
        mover.Target = target;
        return m;
    }

    size_t tones() const {
        return static_cast<size_t>(std::count_if(platform.pointSounds.begin(), platform.pointSounds.end(),
                                                 [](const auto& s) { return s.clip == "missile_warning"; }));
    }
    bool cueDrawn() const {
        auto l = platform.labels();
        return std::find(l.begin(), l.end(), "MISSILE") != l.end();
    }
};

TEST(MissileWarning, OnlyAMissileHomingOnThisJetWarnsAndTheToneRepeats) {
    WarningWorld w;
    SceneObject& other = w.object("Wingman");
    w.missile({0, 0, -200}, &other);                 // homes on someone else
    w.missile({0, 0, -150}, &w.me, "Bullet");        // the player's own kind: not watched
    w.missile({0, 0, -100}, nullptr);                // flies free
    w.step(5);
    EXPECT_FALSE(w.warning.warned());
    EXPECT_EQ(w.tones(), 0u);

    SceneObject& near = w.missile({0, 0, -50}, &w.me);
    w.missile({0, 0, -300}, &w.me);
    w.step(1);
    EXPECT_TRUE(w.warning.warned());
    EXPECT_EQ(w.warning.nearestThreat(), &near);
    EXPECT_TRUE(TestWorld::logged("Missile warning"));
    w.stepSeconds(1.0);  // 0.5 s apart: the first at once, then two more
    EXPECT_EQ(w.tones(), 3u);
}

TEST(MissileWarning, TheCueBlinksOnTheHudAndHidesUnderPanels) {
    WarningWorld w;
    w.missile({0, 0, -80}, &w.me);
    w.step(1);
    EXPECT_TRUE(w.cueDrawn());
    w.platform.draws.clear();
    GUI::hideHud();
    w.step(3);
    EXPECT_FALSE(w.cueDrawn());
    GUI::showHud();
}

TEST(MissileWarning, EachMissileEndsAsAHitOrAMiss) {
    struct Case {
        const char* name;
        Vec3 at;
        bool loseTarget;  // out-turned: the missile flies on without the jet
        const char* log;
    };
    for (const Case& c : {Case{"gone beside the jet", {0, 0, -5}, false, "Missile hit the jet"},
                          Case{"gone far off", {0, 0, -400}, false, "Missile evaded"},
                          Case{"lost the jet", {0, 0, -5}, true, "Missile evaded"}}) {
        SCOPED_TRACE(c.name);
        WarningWorld w;
        SceneObject& m = w.missile(c.at, &w.me);
        w.step(2);
        ASSERT_TRUE(w.warning.warned());
        if (c.loseTarget)
            m.getComponent<MoverMissile>()->Target.reset();
        else
            w.scene().destroy(&m);
        w.step(2);
        EXPECT_FALSE(w.warning.warned());
        EXPECT_TRUE(TestWorld::logged(c.log));
        EXPECT_FALSE(TestWorld::logged(c.log == std::string("Missile evaded") ? "Missile hit the jet" : "Missile evaded"));
    }
}

}  // namespace
}  // namespace kestrel::test
