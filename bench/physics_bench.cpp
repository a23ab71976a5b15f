// Costs of the physics world: a battle's step, ray casts and sphere overlaps.
//
// The battle is aircraft under auto-pilot (box colliders, flight model on a
// rigid body) and small fast bullets with CCD over a height-field terrain.

#include "flight/flight_system.h"
#include "platform/core/core.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace kestrel;

namespace {

// Keeps a bullet flying inside the battle area: wraps it back when it leaves.
class BulletLoop : public Component {
public:
    Vec3 home{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    void fixedUpdate() override {
        auto* rb = getComponent<Rigidbody>();
        if (math::distance(transform().position(), home) > 600.0f) rb->setPosition(home);
        rb->setVelocity(velocity);
    }
};

void buildTerrain(Scene& scene) {
    auto& t = scene.createObject("Terrain");
    t.transform().setPosition({-1000, 0, -1000});
    const int n = 129;
    std::vector<float> h(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) h[static_cast<size_t>(j) * n + i] = 20.0f * std::sin(i * 0.2f) * std::cos(j * 0.15f);
    t.addComponent<TerrainCollider>().setHeights(n, n, {2000, 2000}, h);
}

Vec3 randomPoint(float spread, float lo, float hi) {
    return {Random::range(-spread, spread), Random::range(lo, hi), Random::range(-spread, spread)};
}

void buildBattle(Scene& scene, int aircraft, int bullets, bool projectiles) {
    buildTerrain(scene);
    for (int i = 0; i < aircraft; ++i) {
        auto& o = scene.createObject("Jet");
        o.transform().setPosition(randomPoint(400, 60, 400));
        o.transform().setRotation(math::euler(0, Random::range(0.0f, 360.0f), 0));
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        o.addComponent<BoxCollider>().size = {10, 2, 12};
        auto& f = o.addComponent<FlightSystem>();
        f.AutoPilot = true;
        f.FollowTarget = true;
        f.PositionTarget = randomPoint(400, 100, 300);
    }
    for (int i = 0; i < bullets; ++i) {
        auto& o = scene.createObject("Bullet");
        Vec3 p = randomPoint(300, 40, 300);
        o.transform().setPosition(p);
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        rb.mass = 0.05f;
        rb.isProjectile = projectiles;
        o.addComponent<SphereCollider>().radius = 0.1f;
        auto& loop = o.addComponent<BulletLoop>();
        loop.home = p;
        Vec3 d = randomPoint(1, 0, 0);
        loop.velocity = (d == Vec3(0) ? math::kForward : math::normalize(d)) * 200.0f;  // level flight
    }
}

// One frame holding one physics step: the flight steps, the bullets' steps,
// Bullet's step with CCD, and the contact events. The third argument 1 makes the
// rounds projectiles (as the game's are), 0 bodies in Bullet's solver.
void BM_BattleStep(benchmark::State& state) {
    Log::setConsole(false);
    Random::seed(7);
    Engine engine;
    PhysicsWorld physics(engine);
    buildBattle(engine.scene(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    engine.frame(0.0);
    for (int i = 0; i < 50; ++i) engine.frame(0.02);  // let the battle get going
    for (auto _ : state) engine.frame(0.02);
    state.counters["bodies"] = static_cast<double>(physics.bodyCount());
}
BENCHMARK(BM_BattleStep)
    ->Args({6, 0, 1})
    ->Args({6, 25, 0})
    ->Args({6, 25, 1})
    ->Args({50, 200, 0})
    ->Args({50, 200, 1})
    ->Args({200, 1000, 0})
    ->Args({200, 1000, 1})
    ->Unit(benchmark::kMicrosecond);

void buildField(Scene& scene, int bodies) {
    buildTerrain(scene);
    for (int i = 0; i < bodies; ++i) {
        auto& o = scene.createObject("Body");
        o.transform().setPosition(randomPoint(300, 30, 200));
        auto& rb = o.addComponent<Rigidbody>();
        rb.useGravity = false;
        if (i % 2) o.addComponent<BoxCollider>().size = {4, 2, 6};
        else o.addComponent<SphereCollider>().radius = 2.0f;
    }
}

// 10,000 rays of 1,000 m from random points in random directions.
void BM_Raycast10k(benchmark::State& state) {
    Log::setConsole(false);
    Random::seed(11);
    Engine engine;
    PhysicsWorld physics(engine);
    buildField(engine.scene(), 500);
    engine.frame(0.02);
    std::vector<std::pair<Vec3, Vec3>> rays;
    for (int i = 0; i < 10000; ++i) rays.emplace_back(randomPoint(300, 30, 200), randomPoint(1, -1, 1));
    int hits = 0;
    for (auto _ : state) {
        for (auto& r : rays) {
            RaycastHit hit;
            hits += physics.raycast(r.first, r.second, hit, 1000.0f);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / (10000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Raycast10k)->Unit(benchmark::kMicrosecond);

// 1,000 sphere overlaps of radius 20 among 500 bodies.
void BM_Overlap1k(benchmark::State& state) {
    Log::setConsole(false);
    Random::seed(13);
    Engine engine;
    PhysicsWorld physics(engine);
    buildField(engine.scene(), 500);
    engine.frame(0.02);
    std::vector<Vec3> centres;
    for (int i = 0; i < 1000; ++i) centres.push_back(randomPoint(300, 30, 200));
    std::vector<Collider*> found;
    size_t total = 0;
    for (auto _ : state) {
        for (const Vec3& c : centres) {
            physics.overlapSphere(c, 20.0f, found);
            total += found.size();
        }
    }
    state.counters["found_per_query"] = static_cast<double>(total) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Overlap1k)->Unit(benchmark::kMicrosecond);

}  // namespace
