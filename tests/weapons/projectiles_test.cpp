/*
 * Tests how rounds fly, home, hit and expire, and how blasts and short-lived effects behave, by
 * stepping a WeaponsWorld clock in frames of 0.02 s. Collisions are not simulated: touching()
 * builds a Contact and dispatchContact delivers it, so the test picks the moment of impact.
 * Start-up settings are made before the first step, in which components start, and timers
 * therefore count from 0.02 s. Results are read from the fake components and from roots(). Rounds
 * can be freed during a step, so a test that outlives one holds a Ref or looks it up by name.
 */
#include "weapons/effects.h"
#include "weapons_fixture.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

Contact touching(SceneObject& other) {
    Contact c;
    c.object = &other;
    c.collider = other.getComponent<FakeCollider>();
    c.body = other.getComponent<FakeBody>();
    return c;
}

// The collider keeps its default radius of 1, which counts towards blast reach, and the Enemy tag
// can be replaced by the caller.
SceneObject& aircraft(WeaponsWorld& w, const std::string& name, Vec3 at, int hp = 100) {
    SceneObject& a = w.object(name);
    a.setTag("Enemy");
    a.transform().setPosition(at);
    a.addComponent<FakeBody>();
    a.addComponent<FakeCollider>();
    a.addComponent<DamageManager>().HP = hp;
    return a;
}

TEST(MoverBullet, FliesAtSpeedAndSpeedsUpToItsMaximum) {
    WeaponsWorld w;
    SceneObject& b = w.object("Round");
    b.transform().setRotation(math::euler(0, 90, 0));  // nose along +x
    auto& body = b.addComponent<FakeBody>();
    auto& m = b.addComponent<MoverBullet>();
    m.Lifetime = 10;
    m.SpeedMax = 100;
    m.SpeedMult = 10;
    w.step();
    // The bullet starts at 80, a value the test does not set, and gains SpeedMult units per
    // second: 80 + 10 x 1 s = 90 at the next check.
    EXPECT_NEAR(body.velocity.x, 80, 1e-4f) << body.velocity.y << " " << body.velocity.z;
    w.stepSeconds(1.0);
    EXPECT_NEAR(body.velocity.x, 90, 0.01f);
    w.stepSeconds(1.02);
    // The margin allows for one step's gain past or short of the maximum, 10 x 0.02 = 0.2.
    EXPECT_NEAR(body.velocity.x, 100, 0.21f);
    w.stepSeconds(1.0);
    EXPECT_NEAR(body.velocity.x, 100, 0.21f);  // no further
    // Time so far is 3.04 s, so 7 more passes the 10 s lifetime; the Ref turns null if the round
    // is freed, where b would dangle.
    Ref<SceneObject> round(&b);
    w.stepSeconds(7.0);
    EXPECT_TRUE(!round || round->destroying());  // its life is over
}

TEST(MoverBullet, APhysicsDrivenBulletTurnsAlongItsVelocity) {
    WeaponsWorld w;
    SceneObject& b = w.object("Round");
    auto& body = b.addComponent<FakeBody>();
    auto& m = b.addComponent<MoverBullet>();
    m.Lifetime = 10;
    m.RigidbodyProjectile = true;
    body.velocity = {0, 30, 0};
    w.step();
    EXPECT_TRUE(math::approxEqual(b.transform().forward(), Vec3(0, 1, 0)));
    EXPECT_TRUE(math::approxEqual(body.velocity, Vec3(0, 30, 0)));  // left to the physics
    body.velocity = {0, 0, 0};  // no direction: the bullet keeps its pose
    w.step();
    EXPECT_TRUE(math::approxEqual(b.transform().forward(), Vec3(0, 1, 0)));
}

// The members are built in declaration order, so m must stay ahead of the references to its
// components. Noise is zeroed to leave speed and heading exact until a test sets it.
struct MissileWorld : WeaponsWorld {
    SceneObject& m = object("Missile");
    FakeBody& body = m.addComponent<FakeBody>();
    MoverMissile& mover = m.addComponent<MoverMissile>();
    Damage& dmg = m.addComponent<Damage>();
    MissileWorld() {
        m.setTag("Missile");
        mover.Noise = {0, 0, 0};
    }
};

TEST(MoverMissile, VelocityIsSpeedTimesTheStepAndTheNoiseDoesNotAccumulate) {
    MissileWorld w;
    w.step();
    EXPECT_TRUE(math::approxEqual(w.body.velocity, Vec3(0, 0, 1.6f)));  // 80 x 0.02
    w.mover.Noise = {20, 20, 20};
    for (int i = 0; i < 50; ++i) {
        w.step();
        // Taking away the expected forward velocity leaves this step's noise alone; noise added to
        // the previous step's velocity could wander past 20 over the 50 steps.
        Vec3 jitter = w.body.velocity - w.m.transform().forward() * w.mover.Speed * 0.02f;
        EXPECT_LE(std::abs(jitter.x), 20.0001f);
        EXPECT_LE(std::abs(jitter.y), 20.0001f);
        EXPECT_LE(std::abs(jitter.z), 20.0001f);
    }
}

TEST(MoverMissile, LosesATargetThatSlipsOutOfTheConeAndDetonatesHalfASecondEarly) {
    MissileWorld w;
    SceneObject& e = w.object("Bandit");
    e.setTag("Enemy");
    e.transform().setPosition({0, 0, 100});
    w.mover.Target = &e;
    w.step(10);
    EXPECT_EQ(w.mover.Target.get(), &e);
    e.transform().setPosition({100, 0, 10});  // about 84 degrees off the nose
    w.step();
    EXPECT_EQ(w.mover.Target.get(), nullptr);
    Quat heading = w.m.transform().rotation();
    w.stepSeconds(2);
    EXPECT_TRUE(math::approxEqual(w.m.transform().rotation(), heading));  // straight on
    ASSERT_FALSE(w.m.destroying());
    // Eleven steps and 2 s have put the clock at 2.22, so this stops at 4.50, one step before the
    // detonation at 0.02 + 4.5 = 4.52.
    w.stepSeconds(4.50 - 2.22);  // it started in the first frame, at 0.02 s
    EXPECT_FALSE(w.m.destroying());
    Ref<Damage> dmg(&w.dmg);
    w.stepSeconds(0.02);
    EXPECT_TRUE(!dmg || dmg->detonated());  // 4.5 s into its 5: detonated and gone
}

TEST(MoverMissile, HomingTurnsByDampingTimesTheFrameTime) {
    MissileWorld w;
    SceneObject& e = w.object("Bandit");
    e.transform().setPosition({50, 0, 50});  // 45 degrees to the right
    w.mover.Target = &e;
    w.mover.Damping = 5;
    w.step();  // turns by 0.02 x 5 = a tenth of the angle
    // The missile starts unrotated, so its angle from identity is the turn made so far: 45 x 0.1 =
    // 4.5 degrees.
    float turned = math::angle(w.m.transform().rotation(), math::kIdentity);
    EXPECT_NEAR(turned, 4.5f, 0.05f);
}

TEST(MoverMissile, ASeekerSearchesFromItsFortySecondFrameForTheNearestInConeAndRange) {
    MissileWorld w;
    w.mover.Seeker = true;
    w.mover.TargetTag = {"Enemy", "Boss"};
    auto tagged = [&](const std::string& n, const std::string& tag, Vec3 at) -> SceneObject& {
        SceneObject& o = w.object(n);
        o.setTag(tag);
        o.transform().setPosition(at);
        return o;
    };
    tagged("Far", "Enemy", {0, 0, 60});
    // Sits about 40.3 units away against 60 for Far, and carries the second tag, so a search that
    // stopped at the first tag with a match would pick Far.
    SceneObject& nearest = tagged("Nearest", "Boss", {0, 5, 40});
    tagged("OutOfRange", "Enemy", {0, 0, 70.5f});
    // The closest of the four by distance, yet outside the cone, so it must not win.
    tagged("Behind", "Enemy", {0, 0, -10});
    w.step(41);
    EXPECT_EQ(w.mover.Target.get(), nullptr);
    EXPECT_EQ(w.mover.framesFlown(), 41);
    w.step();
    EXPECT_EQ(w.mover.Target.get(), &nearest);
    EXPECT_TRUE(w.mover.isLocked());
}

TEST(Damage, ContactsWithParticlesAndWithItsOwnKindPassThrough) {
    WeaponsWorld w;
    SceneObject& shooter = aircraft(w, "Shooter", {0, 0, -5});
    SceneObject& round = w.object("Round");
    round.setTag("Bullet");
    round.addComponent<FakeCollider>();
    auto& d = round.addComponent<Damage>();
    d.Owner = &shooter;
    // The qualifier is needed because inside the class its own name, Damage, hides the inherited
    // field of the same name.
    d.DamageBase::Damage = 30;
    SceneObject& fx = w.scene().createTemplate("Spark");
    d.Effect = &fx;
    d.LifeTimeEffect = 0.5f;
    SceneObject& smoke = w.object("Smoke");
    smoke.setTag("Particle");
    smoke.addComponent<FakeCollider>();
    SceneObject& other = w.object("OtherRound");
    other.setTag("Bullet");
    other.addComponent<FakeCollider>();
    SceneObject& target = aircraft(w, "Bandit", {0, 0, 5});
    target.setTag("Targets");
    w.step();
    ASSERT_EQ(w.platform.ignored.size(), 1u);  // never hits the aircraft that fired it
    EXPECT_EQ(w.platform.ignored[0].second, shooter.getComponent<FakeCollider>());

    round.dispatchContact(touching(smoke));
    round.dispatchContact(touching(other));
    EXPECT_FALSE(round.destroying());
    round.dispatchContact(touching(target));
    round.dispatchContact(touching(target));  // the same step's second contact is spent
    EXPECT_TRUE(round.destroying());
    // 100 - 30 = 70; a second contact taken into account would have left 40.
    EXPECT_EQ(target.getComponent<DamageManager>()->HP, 70);
    EXPECT_TRUE(TestWorld::logged("Detected 1"));
    EXPECT_EQ(w.roots("Spark").size(), 1u);
    w.stepSeconds(0.52);
    EXPECT_EQ(w.roots("Spark").size(), 0u);
}

TEST(Damage, AnExplosionGivesEveryColliderInRangeTheFullDamageAndAPush) {
    WeaponsWorld w;
    SceneObject& shooter = aircraft(w, "Shooter", {0, 0, -15});
    SceneObject& twin = aircraft(w, "TwinBoom", {10, 0, 0});
    twin.addComponent<FakeCollider>();  // two colliders in the blast: two messages
    // Its centre is beyond the blast radius of 20, but its collider of radius 1 reaches in to
    // 19.5; Away, at 30, stays clear.
    SceneObject& edge = aircraft(w, "Edge", {0, 0, 20.5f});
    SceneObject& away = aircraft(w, "Away", {0, 30, 0});
    SceneObject& m = w.object("Missile");
    m.setTag("Missile");
    m.addComponent<FakeCollider>().radius = 0.3f;
    auto& d = m.addComponent<Damage>();
    d.Explosive = true;
    d.Owner = &shooter;
    w.step();
    m.dispatchContact(touching(twin));
    // Each collider brings one message of 20: 100 - 2 x 20 = 60, so the direct contact adds
    // nothing of its own.
    EXPECT_EQ(twin.getComponent<DamageManager>()->HP, 60);
    EXPECT_EQ(shooter.getComponent<DamageManager>()->HP, 80);  // its own blast reaches it
    EXPECT_EQ(edge.getComponent<DamageManager>()->HP, 80);     // no fall-off with distance
    EXPECT_EQ(away.getComponent<DamageManager>()->HP, 100);
    auto& blasts = twin.getComponent<FakeBody>()->blasts;
    ASSERT_EQ(blasts.size(), 2u);
    EXPECT_FLOAT_EQ(blasts[0].force, 1000);
    EXPECT_FLOAT_EQ(blasts[0].radius, 20);
    EXPECT_FLOAT_EQ(blasts[0].upwards, 3);
}

TEST(Damage, DetonatesOnceWhenAContactAndItsTimerFallInOneFrame) {
    WeaponsWorld w;
    SceneObject& fx = w.scene().createTemplate("Boom");
    SceneObject& m = w.object("Missile");
    m.addComponent<FakeCollider>();
    auto& d = m.addComponent<Damage>();
    d.Effect = &fx;
    d.Explosive = true;
    d.TimeActive = 0.1f;
    SceneObject& victim = aircraft(w, "Bandit", {0, 0, 3});
    SceneObject& trail = w.object("Trail", &m);
    auto& ps = trail.addComponent<FakeParticles>();
    d.DestroyAfterObject = &trail;
    d.DestryAfterDuration = 1;
    // The timer started in the first step, at 0.02 s, so it is due at 0.12 s: the contact lands at
    // 0.10 and the next step reaches the timer.
    w.stepSeconds(0.1);
    m.dispatchContact(touching(victim));
    w.step();  // the timer is due in the same frame
    EXPECT_EQ(w.roots("Boom").size(), 1u);
    // One blast of 20; a second detonation would leave 60.
    EXPECT_EQ(victim.getComponent<DamageManager>()->HP, 80);
    // The trail is left behind, stops emitting and fades out.
    EXPECT_EQ(trail.parent(), nullptr);
    EXPECT_FLOAT_EQ(ps.rate, 0);
    EXPECT_FALSE(trail.destroying());
    w.stepSeconds(1.02);
    EXPECT_TRUE(w.roots("Trail").empty());
}

TEST(Damage, ARandomTimerDetonatesBetweenHalfAndAllOfTimeActive) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        WeaponsWorld w(seed);
        SceneObject& m = w.object("Shell");
        auto& d = m.addComponent<Damage>();
        d.TimeActive = 4;
        d.RandomTimeActive = true;
        w.step();
        // The first step has replaced TimeActive with the drawn fuse, which is why it is read only
        // now.
        float fuse = d.TimeActive;
        EXPECT_GE(fuse, 2.0f);
        EXPECT_LE(fuse, 4.0f);
        double started = Time::time();
        Ref<Damage> fuseOf(&d);  // the shell is freed at the end of the frame it detonates in
        while (fuseOf && !fuseOf->detonated() && Time::time() < 10) w.step();
        // The clock moves in steps of 0.02 s, so detonation can come up to one step late. Were
        // there none, the loop would end at 10 s and this check would fail, as the fuse is at most
        // 4.
        EXPECT_NEAR(Time::time() - started, fuse, 0.021);
    }
}

TEST(ExplosionObject, ScatterDebrisWithinItsBoxAndScale) {
    struct Case {
        int scale;
        bool random;
        float expected;  // 0: the template's own scale, 3
    };
    for (Case c : {Case{1, true, 1}, Case{0, false, 0}, Case{20, false, 20}}) {
        WeaponsWorld w;
        SceneObject& piece = w.scene().createTemplate("Piece");
        piece.transform().setLocalScale(Vec3(3));
        piece.addComponent<FakeBody>();
        SceneObject& fx = w.object("Blast");
        fx.transform().setPosition({5, 5, 5});
        auto& eo = fx.addComponent<ExplosionObject>();
        eo.PieceTemplate = &piece;
        eo.Num = 40;
        eo.Scale = c.scale;
        eo.RandomScale = c.random;
        eo.Force = {10, 0, 0};
        eo.Sounds = {SoundClip{"debris"}};
        w.step();
        auto pieces = w.roots("Piece");
        ASSERT_EQ(pieces.size(), 40u);
        for (SceneObject* p : pieces) {
            Vec3 off = p->transform().position() - Vec3(5, 5, 5);
            EXPECT_GE(off.x, -1.0001f);
            EXPECT_LE(off.x, 0.9001f);
            EXPECT_GE(off.y, -1.0001f);
            EXPECT_LE(off.y, 1.9001f);
            EXPECT_FLOAT_EQ(p->transform().localScale().x, c.expected ? c.expected : 3);
            Vec3 f = p->getComponent<FakeBody>()->forces.at(0);
            // Force bounds each axis: x may fall anywhere within 10 either way, while a zero
            // component stays zero.
            EXPECT_LE(std::abs(f.x), 10);
            EXPECT_EQ(f.y, 0);
        }
        // One sound for the whole blast, however many pieces it throws.
        ASSERT_EQ(w.platform.pointSounds.size(), 1u);
        EXPECT_EQ(w.platform.pointSounds[0].clip, "debris");
        w.stepSeconds(2.02);
        EXPECT_TRUE(w.roots("Piece").empty());
    }
}

TEST(Effects, ExplosionPushesAddForceKicksFlashLightFadesDeadTimeExpires) {
    WeaponsWorld w;
    SceneObject& crate = w.object("Crate");
    crate.transform().setPosition({3, 0, 0});
    auto& crateBody = crate.addComponent<FakeBody>();
    crate.addComponent<FakeCollider>();
    SceneObject& fx = w.object("Fx");
    auto& ex = fx.addComponent<Explosion>();
    ex.Force = 500;
    ex.Radius = 10;
    auto& light = fx.addComponent<FakeLight>();
    light.intensity = 2;
    fx.addComponent<FlashLight>().LightMult = 4;
    fx.addComponent<DeadTime>().LifeTime = 1;
    SceneObject& wreck = w.object("Wreck");
    auto& wreckBody = wreck.addComponent<FakeBody>();
    auto& af = wreck.addComponent<AddForce>();
    af.Force = {0, 10, 0};
    af.TurqueForce = {5, 5, 5};
    af.RandomTurque = true;
    w.step();
    ASSERT_EQ(crateBody.blasts.size(), 1u);
    EXPECT_FLOAT_EQ(crateBody.blasts[0].force, 500);
    EXPECT_TRUE(math::approxEqual(wreckBody.forces.at(0), Vec3(0, 10, 0)));
    Vec3 t = wreckBody.torques.at(0);
    EXPECT_LE(std::abs(t.x), 5);
    // All three axes at the full 5 would mean the configured torque was passed on without being
    // randomised.
    EXPECT_FALSE(math::approxEqual(t, Vec3(5, 5, 5)));
    // One step takes off 4 x 0.02, leaving 1.92; after 0.92 s in all the light stands near 2 -
    // 3.68 = -1.68.
    EXPECT_NEAR(light.intensity, 2 - 4 * 0.02f, 1e-5f);
    w.stepSeconds(0.9);
    EXPECT_LT(light.intensity, 0);  // nothing stops it at zero
    // The light had to be read before this step, since its object goes here.
    w.stepSeconds(0.12);
    EXPECT_TRUE(w.roots("Fx").empty());  // DeadTime's second is up
}

// A tracer or flash fades: each of its meshes (children too) keeps its own alpha for Delay,
// then falls to nothing over FadeTime, in proportion to where it started.
TEST(Effects, FadeOutDimsEveryMeshFromItsOwnAlpha) {
    WeaponsWorld w;
    SceneObject& round = w.object("Round");
    SceneObject& tail = w.object("Tail", &round);
    auto& head = round.addComponent<FakeMesh>();
    auto& streak = tail.addComponent<FakeMesh>();
    streak.alpha = 0.5f;
    auto& fade = round.addComponent<FadeOut>();
    fade.Delay = 0.2f;
    fade.FadeTime = 0.4f;
    struct Case {
        double at;  // seconds since start
        float head, tail;
    };
    double now = 0;
    w.step();  // starts it
    // Traced at 0.4 s: 0.2 s of the 0.4 s fade have passed after the delay, so half is left, 1 to
    // 0.5 and 0.5 to 0.25. The last case is past the end at 0.6 s.
    for (const Case& c : {Case{0.1, 1, 0.5f}, Case{0.4, 0.5f, 0.25f}, Case{0.7, 0, 0}}) {
        w.stepSeconds(c.at - now);
        now = c.at;
        EXPECT_NEAR(head.alpha, c.head, 0.03f) << c.at;
        EXPECT_NEAR(streak.alpha, c.tail, 0.03f) << c.at;
    }
    EXPECT_FLOAT_EQ(FadeOut::strength(0.3f, 0.2f, 0), 0);  // no fade time: gone at once after the delay
    EXPECT_FLOAT_EQ(FadeOut::strength(0.1f, 0.2f, 0), 1);
}

}  // namespace
