/*
 * Checks how ParticleSystem emits, ages, caps and stops its particles, by stepping a small
 * TestWorld and counting what is alive. A test sets the fields first and then steps: the first
 * step starts the component, which plays unless playOnAwake is off, and later steps emit by rate
 * and let old particles die. The last tests cover settings made from content, spawned copies and
 * the separation of particles from the game's random numbers. Time scale and the random stream are
 * global, so tests that depend on them set or restore them.
 */
#include "platform/render/particle_system.h"

#include "platform/render/render_registration.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using kestrel::test::TestWorld;

namespace {

// Setting a field takes a context that can look up scene objects. The fields set here are plain
// text and numbers, so finding nothing is enough.
class NullContext : public FieldContext {
public:
    SceneObject* findObject(std::string_view) override { return nullptr; }
};

// A system that keeps every particle it makes for the length of a test.
ParticleSystem& longLived(SceneObject& o, float rate) {
    ParticleSystem& p = o.addComponent<ParticleSystem>();
    p.rate = rate;
    // With no variation and a lifetime far beyond the seconds a test runs, no particle dies, so
    // the live count equals the number emitted. Callers override single fields after this, before
    // the first step.
    p.lifetime = 1000;
    p.lifetimeVariation = 0;
    p.maxParticles = 100000;
    return p;
}

}  // namespace

TEST(ParticleSystem, EmitsRateTimesSecondsWhatever_theFrameTime) {
    struct Case {
        float rate;
        double seconds;
        double dt;
        int expected;
    };
    // The cases include rates that give a fraction of a particle per frame, which has to carry
    // over. At 25 a second and 0.1 s frames 2.5 are due each frame: dropping the half would give
    // 40 after 2 s, not 50. At 3 a second and 0.02 s frames, rounding down would never emit.
    const Case cases[] = {{10, 1.0, 0.02, 10}, {10, 1.0, 1.0 / 60, 10}, {25, 2.0, 0.1, 50},
                          {3, 1.0, 0.02, 3},   {0, 2.0, 0.02, 0},       {100, 0.5, 0.25, 50}};
    for (const Case& c : cases) {
        TestWorld w;
        ParticleSystem& p = longLived(w.object("Fx"), c.rate);
        w.step();  // start: Play
        // Counted after the starting step, so that step's own particles stay out of the result.
        const size_t before = p.particleCount();
        w.stepSeconds(c.seconds, c.dt);
        EXPECT_NEAR(static_cast<int>(p.particleCount() - before), c.expected, 1)
            << "rate " << c.rate << " dt " << c.dt;
    }
}

TEST(ParticleSystem, LiveCountSettlesAtRateTimesLifetime) {
    TestWorld w;
    ParticleSystem& p = longLived(w.object("Fx"), 50);
    p.lifetime = 0.5f;
    w.stepSeconds(3.0);
    // Once the first particles start dying, births and deaths balance at 50 a second times 0.5 s,
    // which is 25.
    EXPECT_NEAR(static_cast<int>(p.particleCount()), 25, 2);
}

TEST(ParticleSystem, StopEndsEmissionAndTheParticlesDieOut) {
    TestWorld w;
    ParticleSystem& p = longLived(w.object("Fx"), 20);
    p.lifetime = 0.5f;
    w.stepSeconds(1.0);
    EXPECT_TRUE(p.isPlaying());
    ASSERT_GT(p.particleCount(), 0u);
    p.Stop();
    EXPECT_FALSE(p.isPlaying());
    const size_t atStop = p.particleCount();
    w.step();
    EXPECT_LE(p.particleCount(), atStop);
    // 0.6 s is longer than the 0.5 s lifetime, so even a particle made just before Stop is gone.
    w.stepSeconds(0.6);
    EXPECT_EQ(p.particleCount(), 0u);
    p.Play();
    EXPECT_TRUE(p.isPlaying());
    w.stepSeconds(0.2);
    EXPECT_GT(p.particleCount(), 0u);
}

TEST(ParticleSystem, RateZeroStopsEmittingButKeepsWhatIsAlive) {
    TestWorld w;
    ParticleSystem& p = longLived(w.object("Trail"), 30);
    w.stepSeconds(1.0);
    const size_t n = p.particleCount();
    p.rate = 0;
    w.stepSeconds(1.0);
    // The count can be compared exactly because nothing dies within the test. A zero rate is not a
    // Stop: the system still counts as playing.
    EXPECT_EQ(p.particleCount(), n);
    EXPECT_TRUE(p.isPlaying());
}

TEST(ParticleSystem, BurstFiresOncePerPlayAndDurationEndsPlaying) {
    TestWorld w;
    ParticleSystem& p = w.object("Boom").addComponent<ParticleSystem>();
    p.applyPreset(ParticlePreset::Explosion);
    w.step();
    EXPECT_EQ(static_cast<int>(p.particleCount()), p.burst);
    p.Play();  // already playing: no second burst
    EXPECT_EQ(static_cast<int>(p.particleCount()), p.burst);
    // The preset's duration runs out within this time and playing ends by itself, while the
    // particles already made live on until their own lifetimes are over.
    w.stepSeconds(0.2);
    EXPECT_FALSE(p.isPlaying());
    w.stepSeconds(3.0);
    EXPECT_EQ(p.particleCount(), 0u);
}

TEST(ParticleSystem, PlayOnAwakeFalseWaitsForPlay) {
    TestWorld w;
    SceneObject& o = w.object("Fire");
    ParticleSystem& p = longLived(o, 40);
    // Must be set before the first step, because that is when the system would start playing.
    p.playOnAwake = false;
    w.stepSeconds(1.0);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.particleCount(), 0u);
    p.Play();
    w.stepSeconds(0.5);
    EXPECT_NEAR(static_cast<int>(p.particleCount()), 20, 1);
}

TEST(ParticleSystem, PausedGameFreezesParticles) {
    TestWorld w;
    ParticleSystem& p = longLived(w.object("Smoke"), 20);
    p.speed = 5;
    w.stepSeconds(0.5);
    const size_t n = p.particleCount();
    ASSERT_GT(n, 0u);
    const Vec3 pos = p.particles()[0].position;
    // The frames still run, but game time stands still, so neither emission nor the speed of 5 may
    // show. The scale is global and is put back before the checks.
    Time::setTimeScale(0);
    w.stepSeconds(1.0);
    Time::setTimeScale(1);
    EXPECT_EQ(p.particleCount(), n);
    EXPECT_EQ(p.particles()[0].position, pos);
}

TEST(ParticleSystem, MovingEmitterLaysParticlesAlongItsPath) {
    TestWorld w;
    SceneObject& o = w.object("Missile");
    ParticleSystem& p = longLived(o, 500);
    p.speed = 0;
    p.speedVariation = 0;
    w.step();
    // The first step leaves the emitter's last position at the origin. Clearing removes what it
    // emitted there, so only particles from the flight are counted.
    p.Clear();
    o.transform().setPosition({0, 0, 100});
    w.step(1, 0.02);  // 10 particles spread over the 100 m just flown
    ASSERT_EQ(p.particleCount(), 10u);
    float minZ = 1e9f, maxZ = -1e9f;
    for (const auto& pt : p.particles()) {
        minZ = std::min(minZ, pt.position.z);
        maxZ = std::max(maxZ, pt.position.z);
    }
    // Particles all made at the emitter's new position would give a minimum of 100. Spread over
    // the path, the first lies near its start and the last at its end; zero speed keeps them where
    // they were laid.
    EXPECT_LT(minZ, 20.0f);
    EXPECT_NEAR(maxZ, 100.0f, 1e-3f);
}

TEST(ParticleSystem, MaxParticlesCapsTheLiveCountAndAbsurdValuesAreBounded) {
    TestWorld w;
    ParticleSystem& p = longLived(w.object("Fx"), 1000);
    p.maxParticles = 30;
    w.stepSeconds(1.0);
    EXPECT_EQ(p.particleCount(), 30u);

    // Here maxParticles itself is absurd, so the fixed kParticleLimit has to hold against both the
    // rate and the burst. Size follows age over lifetime, so a lifetime of 0 must not yield a NaN.
    ParticleSystem& wild = longLived(w.object("Wild"), 1e12f);
    wild.maxParticles = 2000000000;
    wild.burst = 2000000000;
    wild.lifetime = 0;
    wild.spread = -40;
    w.step(3);
    EXPECT_LE(wild.particleCount(), static_cast<size_t>(ParticleSystem::kParticleLimit));
    for (const auto& pt : wild.particles()) ASSERT_TRUE(std::isfinite(wild.sizeOf(pt)));
}

TEST(ParticleSystem, SizeAndColourFollowTheParticlesAge) {
    TestWorld w;
    ParticleSystem& p = w.object("Fx").addComponent<ParticleSystem>();
    p.startSize = 1;
    p.endSize = 3;
    p.startColour = {1, 0, 0, 1};
    p.endColour = {0, 0, 1, 0};
    // This particle never belongs to the system. At age 1 of 2 it is halfway, so size is 1 + (3 -
    // 1) * 0.5 = 2, and red and alpha are each halfway from 1 to 0.
    ParticleSystem::Particle pt;
    pt.lifetime = 2;
    pt.sizeScale = 1;
    pt.age = 1;
    EXPECT_FLOAT_EQ(p.sizeOf(pt), 2.0f);
    EXPECT_FLOAT_EQ(p.colourOf(pt).a, 0.5f);
    EXPECT_FLOAT_EQ(p.colourOf(pt).r, 0.5f);
}

TEST(ParticleSystem, ContentSetsPresetsAndCallsPlayAndStop) {
    registerRenderComponents();
    TestWorld w;
    const ComponentType* t = ComponentRegistry::find("ParticleSystem");
    ASSERT_NE(t, nullptr);
    SceneObject& o = w.object("Fx");
    ParticleSystem& p = o.addComponent<ParticleSystem>();
    NullContext ctx;
    t->field("preset")->set(p, Json("smoke"), ctx);
    EXPECT_EQ(p.presetName(), "smoke");
    EXPECT_FALSE(p.additive);
    t->field("rate")->set(p, Json(7), ctx);
    EXPECT_FLOAT_EQ(p.rate, 7.0f);
    // An unknown preset name is refused with an error rather than ignored.
    EXPECT_THROW(t->field("preset")->set(p, Json("sparkles"), ctx), FieldError);
    // Starts the system, so that Stop has something to end.
    w.step();
    EXPECT_TRUE(callOperation(p, "Stop"));
    EXPECT_FALSE(p.isPlaying());
    EXPECT_TRUE(callOperation(p, "Play"));
    EXPECT_TRUE(p.isPlaying());
}

TEST(ParticleSystem, SpawnedCopyKeepsSettingsButNotParticles) {
    TestWorld w;
    SceneObject& tpl = w.scene().createTemplate("Explosion");
    ParticleSystem& p = tpl.addComponent<ParticleSystem>();
    p.applyPreset(ParticlePreset::Explosion);
    SceneObject* copy = w.scene().spawn(tpl, {5, 0, 0}, math::kIdentity);
    ASSERT_NE(copy, nullptr);
    w.step();
    ParticleSystem* c = copy->getComponent<ParticleSystem>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->presetName(), "explosion");
    // The copy fires its own burst on its first step, at the place it was spawned; one step of
    // flight keeps it within 1 m of x = 5.
    EXPECT_EQ(static_cast<int>(c->particleCount()), p.burst);
    EXPECT_NEAR(c->particles()[0].position.x, 5.0f, 1.0f);
}

// What is only seen must not change what is simulated: particles draw from a stream of
// their own, so the game's random sequence is the same with or without them, and a
// headless run (a renderer with no GL) makes none at all while the system plays on.
TEST(ParticleSystem, DrawsFromItsOwnStreamAndNoneAreMadeWhereNothingIsDrawn) {
    auto gameDraws = [](bool withParticles) {
        // Both runs use the same seed. One particle drawing from the game's stream would shift the
        // two numbers compared below.
        TestWorld w(5);
        if (withParticles) longLived(w.object("Smoke"), 500);
        w.step(10);
        return std::vector<float>{Random::range(0.0f, 1.0f), Random::range(0.0f, 1.0f)};
    };
    EXPECT_EQ(gameDraws(true), gameDraws(false));

    TestWorld w;
    auto& smoke = longLived(w.object("Smoke"), 50);
    {
        Renderer r(nullptr);
        w.engine().addSubsystem(&r);
        w.step(50);
        EXPECT_TRUE(smoke.particles().empty());
        EXPECT_TRUE(smoke.isPlaying());
        // The engine was given the renderer's address, so it is removed before the renderer goes
        // out of scope.
        w.engine().removeSubsystem(&r);
    }
    w.step(50);
    // Exactly the particles of these 50 steps: those not made while the renderer was there are not
    // made up for afterwards.
    EXPECT_EQ(smoke.particles().size(), 50u);
}
