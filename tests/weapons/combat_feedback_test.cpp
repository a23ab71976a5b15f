// The player's jet feels the fight: a red flash per hit taken, a hit marker per hit
// landed, and a repeating tone while its health is low.
#include "weapons_fixture.h"
#include "weapons/combat_feedback.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

struct FeedbackWorld : WeaponsWorld {
    SceneObject& me = jet();
    DamageManager& health = me.addComponent<DamageManager>();
    CombatFeedback& feedback = me.addComponent<CombatFeedback>();
    SceneObject& enemy = object("Enemy");

    FeedbackWorld() {
        health.HP = 100;
        health.isPlayer = true;
        feedback.LowHealthTone = SoundClip{"low_health"};
        enemy.addComponent<DamageManager>().HP = 1000;
        step(1);
    }
    size_t tones() const {
        return static_cast<size_t>(std::count_if(platform.pointSounds.begin(), platform.pointSounds.end(),
                                                 [](const auto& s) { return s.clip == "low_health"; }));
    }
};

TEST(CombatFeedback, AHitTakenFlashesAndFades) {
    FeedbackWorld w;
    EXPECT_EQ(w.feedback.flash(), 0.0f);
    w.me.sendMessage("ApplyDamage", DamagePackage{10, Ref<SceneObject>(&w.enemy)});
    w.step(1);
    EXPECT_GT(w.feedback.flash(), 0.9f);
    EXPECT_FALSE(w.feedback.markerShown());  // taking a hit is no hit landed
    w.stepSeconds(0.5);
    EXPECT_EQ(w.feedback.flash(), 0.0f);
}

TEST(CombatFeedback, OnlyAHitLandedByThisJetShowsItsMarker) {
    FeedbackWorld w;
    SceneObject& other = w.object("Wingman");
    w.enemy.sendMessage("ApplyDamage", DamagePackage{5, Ref<SceneObject>(&other)});
    w.step(1);
    EXPECT_FALSE(w.feedback.markerShown());
    w.enemy.sendMessage("ApplyDamage", DamagePackage{5, Ref<SceneObject>(&w.me)});
    w.step(1);
    EXPECT_TRUE(w.feedback.markerShown());
    w.stepSeconds(0.3);
    EXPECT_FALSE(w.feedback.markerShown());
}

TEST(CombatFeedback, BelowAQuarterOfItsHealthAToneRepeats) {
    FeedbackWorld w;
    w.me.sendMessage("ApplyDamage", DamagePackage{75, {}});  // 25 left: not below a quarter
    w.stepSeconds(1.0);
    EXPECT_FALSE(w.feedback.lowHealth());
    EXPECT_EQ(w.tones(), 0u);
    w.me.sendMessage("ApplyDamage", DamagePackage{1, {}});
    w.stepSeconds(2.1);  // at once, then once a second
    EXPECT_TRUE(w.feedback.lowHealth());
    EXPECT_EQ(w.tones(), 3u);
}

}  // namespace
}  // namespace kestrel::test
