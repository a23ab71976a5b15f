// The weapons under load: 50 aircraft firing gun and missiles without pause for
// 60 s of game time (h = 0.02, frames of 1/60 s), about 2,000 projectiles alive
// at once. Reports CPU time per frame (median, 99th percentile) and peak RSS.

#include "content/registration.h"
#include "platform/core/core.h"
#include "weapons/damage.h"
#include "weapons/damage_manager.h"
#include "weapons/projectiles.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_launcher.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace kestrel;

namespace {

void addBody(SceneObject& o, float mass, float radius, bool gravity) {
    auto& rb = o.addComponent<Rigidbody>();
    rb.mass = mass;
    rb.useGravity = gravity;
    o.addComponent<SphereCollider>().radius = radius;
}

// Brackets the physics world's step, to tell its share of the frame from the weapons'.
struct StepClock : Subsystem {
    // Both clocks point at the same mark and total, which Battle owns: one writes the start time
    // and the other reads it back.
    std::chrono::steady_clock::time_point* mark;
    double* total;
    bool end;
    StepClock(std::chrono::steady_clock::time_point* m, double* t, bool e) : mark(m), total(t), end(e) {}
    // Works only as a pair around the physics world: the first clock stamps the mark, the second
    // adds the microseconds since then. The total builds up over all fixed steps, however many a
    // frame runs.
    void fixedStep(float) override {
        auto now = std::chrono::steady_clock::now();
        if (end) *total += std::chrono::duration<double, std::micro>(now - *mark).count();
        else *mark = now;
    }
};

// Members are destroyed in reverse order, so the physics world goes before the engine it was built
// on. The clocks hold the addresses of mark and physicsMicros, so a Battle must stay where it was
// built.
struct Battle {
    Engine engine;
    std::chrono::steady_clock::time_point mark;
    double physicsMicros = 0;
    StepClock before{&mark, &physicsMicros, false}, after{&mark, &physicsMicros, true};
    std::unique_ptr<PhysicsWorld> world;
    std::vector<WeaponController*> controllers;

    Battle() {
        // The world is created between the two clocks so that its step falls between theirs.
        // Changing the order of these three statements would make the physics share meaningless.
        engine.addSubsystem(&before);
        world = std::make_unique<PhysicsWorld>(engine);
        engine.addSubsystem(&after);
        Log::setConsole(false);
        // A fixed seed gives each run the same sequence of random draws, so timings can be
        // compared.
        Random::seed(7);
        registerAllComponents();
        Scene& scene = engine.scene();

        SceneObject& round = scene.createTemplate("Round");
        round.setTag("Bullet");
        addBody(round, 0.05f, 0.1f, false);
        round.addComponent<MoverBullet>().Lifetime = 3;
        round.getComponent<MoverBullet>()->Speed = 300;
        // Inside the class Damage its own name hides the inherited field of the same name, so the
        // base must be named to reach the number.
        round.addComponent<Damage>().DamageBase::Damage = 5;

        SceneObject& missile = scene.createTemplate("Missile");
        missile.setTag("Missile");
        addBody(missile, 1, 0.3f, false);
        auto& mm = missile.addComponent<MoverMissile>();
        mm.Speed = 4000;  // 80 units per second at h = 0.02
        mm.SpeedMax = 6000;
        mm.Seeker = true;
        auto& md = missile.addComponent<Damage>();
        md.Explosive = true;
        md.ExplosionRadius = 15;

        // Two rings of 25 facing outwards, so most rounds fly off into the sky and a
        // few reach the far ring; every aircraft is an enemy to the others.
        for (int i = 0; i < 50; ++i) {
            // The step is 14.4 degrees, so jets 25 to 49 go round a second time: jet 25 + k has
            // the bearing of jet k, 250 units further out.
            float a = static_cast<float>(i) * (2 * math::kPi / 25.0f);
            float r = i < 25 ? 150.0f : 400.0f;
            SceneObject& jet = scene.createObject("Jet" + std::to_string(i));
            jet.setTag("Enemy");
            // The height cycles through 100, 120, 140, 160 and 180. As 25 is a multiple of 5, the
            // two jets on one bearing also share a height.
            jet.transform().setPosition({r * std::sin(a), 100.0f + (i % 5) * 20.0f, r * std::cos(a)});
            // The outer jet is turned a further 180 degrees, so it points the opposite way to the
            // inner jet on its bearing.
            jet.transform().setRotation(math::euler(0, a * math::kRad2Deg + (i < 25 ? 0.0f : 180.0f), 0));
            addBody(jet, 1000, 4, false);
            // About 1.07 billion, the largest power of two an int holds. At 5 a round no jet is
            // shot down within the run, so the load stays steady and the pointers in controllers
            // stay valid.
            jet.addComponent<DamageManager>().HP = 1 << 30;
            SceneObject& gun = scene.createObject("Gun", &jet);
            // Six units ahead of the centre, clear of the jet's own collider of radius 4.
            gun.transform().setLocalPosition({0, 0, 6});
            auto& g = gun.addComponent<WeaponLauncher>();
            g.Missile = &round;
            g.FireRate = 0.05f;  // 10 rounds per second
            g.InfinityAmmo = true;
            g.Ammo = 100;
            g.RigidbodyProjectile = false;
            g.MaxAimRange = 2000;  // as the enemy templates: a pilot aims at what it can see
            SceneObject& rack = scene.createObject("Rack", &jet);
            rack.transform().setLocalPosition({0, -1, 6});
            auto& m = rack.addComponent<WeaponLauncher>();
            m.Missile = &missile;
            m.FireRate = 0.25f;  // 2 missiles per second
            m.InfinityAmmo = true;
            m.Ammo = 4;
            m.Seeker = true;
            m.MaxAimRange = 2000;
            controllers.push_back(&jet.addComponent<WeaponController>());
        }
        // Run here, the first frame's start-up work stays out of the frame times that the
        // benchmark collects.
        engine.frame(1.0 / 60.0);
    }

    // Pulls both triggers of each jet on every frame and leaves the pace to each launcher's
    // FireRate.
    void frame() {
        for (WeaponController* c : controllers) {
            c->LaunchWeapon(0);
            c->LaunchWeapon(1);
        }
        engine.frame(1.0 / 60.0);
    }
    // Walks the whole root list and adds 1 for each matching name, so its cost grows with the
    // battle; keep it out of timed sections.
    size_t live(const char* name) {
        size_t n = 0;
        for (const auto& r : engine.scene().roots()) n += r->name() == name;
        return n;
    }
};

// The high-water mark of the whole process, in kilobytes on Linux. Benchmarks run earlier in the
// same process count towards it, so run this one alone for a clean figure.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_WeaponsBattle60s(benchmark::State& state) {
    for (auto _ : state) {
        Battle b;
        std::vector<double> us;
        us.reserve(3600);
        size_t peakLive = 0;
        // 3,600 frames of 1/60 s make the 60 s of game time.
        for (int f = 0; f < 3600; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            b.frame();
            auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            // Sampled after t1, so the count is not part of the frame's time. One sample per 60
            // frames gives 60 in all, and a higher peak between two samples goes unseen.
            if (f % 60 == 0) peakLive = std::max(peakLive, b.live("Round") + b.live("Missile"));
        }
        // Microseconds over 3,600 frames, then to milliseconds: a total of 7,200,000 would report
        // 2 ms per frame.
        state.counters["physics_step_ms_per_frame"] = b.physicsMicros / 3600.0 / 1000.0;
        std::sort(us.begin(), us.end());
        state.counters["median_ms"] = us[us.size() / 2] / 1000.0;
        // With 3,600 sorted times this is index 3564, which leaves 35 slower frames above it; the
        // median is index 1800.
        state.counters["p99_ms"] = us[us.size() * 99 / 100] / 1000.0;
        state.counters["live_projectiles"] = static_cast<double>(peakLive);
        state.counters["rounds_end"] = static_cast<double>(b.live("Round"));
        state.counters["missiles_end"] = static_cast<double>(b.live("Missile"));
        state.counters["bodies_end"] = static_cast<double>(b.world->bodyCount());
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}
// One iteration is already a full battle. The framework's own time also includes building the
// Battle, so the counters are the figures for a frame.
BENCHMARK(BM_WeaponsBattle60s)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
