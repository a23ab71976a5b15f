// A headless battle: 200 enemy pilots brought in by a spawner, hunting each
// other around a battle centre for 60 s of game time at 50 frames a second:
// bare airframes (rigid body, collider, flight model, pilot), and the game's
// armed EnemyJet template (gun, rounds, damage, wrecks; the spawner refills).
// Reports the CPU time of a whole engine frame (median and 99th percentile)
// once the stock is full, and the cost of one pilot's target scan.

#include "content/loader.h"
#include "content/registration.h"
#include "flight/ai_controller.h"
#include "flight/enemy_spawner.h"
#include "flight/flight_system.h"
#include "platform/core/core.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "weapons/weapon_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

struct Battle {
    Engine engine;
    PhysicsWorld physics{engine};
    std::unique_ptr<ContentLoader> loader;
    SceneObject* tpl = nullptr;

    // armed: the EnemyJet template of the game's content (gun, damage, wreck),
    // its pilot and gun turned on the other enemies; otherwise a bare airframe.
    Battle(int pilots, bool armed) {
        Log::setConsole(false);
        registerAllComponents();
        Random::seed(7);
        Scene& s = engine.scene();
        s.createObject("Battle centre").addComponent<BattleCenter>();
        if (armed) {
            loader = std::make_unique<ContentLoader>(std::string(KESTREL_BENCH_SOURCE_DIR) + "/assets");
            for (const std::string& e : loader->loadTemplates(s)) Log::error(e);
            tpl = loader->findTemplate("EnemyJet", s);
            tpl->getComponent<AIController>()->TargetTag = {"Enemy"};
            tpl->getComponent<AIController>()->FlyDistance = 1500;
            tpl->getComponent<WeaponController>()->TargetTag = {"Enemy"};  // copied into its launchers
        } else {
            tpl = &s.createTemplate("Fighter");
            tpl->addComponent<Rigidbody>().useGravity = false;
            tpl->addComponent<SphereCollider>().radius = 3;
            tpl->addComponent<FlightSystem>();
            auto& ai = tpl->addComponent<AIController>();
            ai.TargetTag = {"Enemy"};
            ai.FlyDistance = 1500;
            tpl->addComponent<Plane_AI>();
        }
        SceneObject& sp = s.createObject("Spawner");
        sp.transform().setPosition({0, 300, 0});
        auto& spawner = sp.addComponent<EnemySpawner>();
        spawner.Objectman = {Ref<SceneObject>(tpl)};
        spawner.enemyCount = pilots;
        spawner.radius = 400;
        spawner.timeSpawn = 0;  // one copy every frame until the stock is full
        while (s.countWithTag("Enemy") < static_cast<size_t>(pilots)) engine.frame(0.02);
    }
};

void BM_PilotBattle(benchmark::State& state) {
    const int pilots = static_cast<int>(state.range(0));
    const bool armed = state.range(1) != 0;
    std::vector<double> frameMicros;
    for (auto _ : state) {
        state.PauseTiming();
        Battle b(pilots, armed);
        frameMicros.clear();
        frameMicros.reserve(3000);
        state.ResumeTiming();
        for (int i = 0; i < 3000; ++i) {  // 60 s of game time
            auto t0 = std::chrono::steady_clock::now();
            b.engine.frame(0.02);
            auto t1 = std::chrono::steady_clock::now();
            frameMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(b.engine.scene().countWithTag("Enemy"));
        state.ResumeTiming();
    }
    std::sort(frameMicros.begin(), frameMicros.end());
    state.counters["frame_us_median"] = frameMicros[frameMicros.size() / 2];
    state.counters["frame_us_p99"] = frameMicros[frameMicros.size() * 99 / 100];
}
BENCHMARK(BM_PilotBattle)->Args({200, 0})->Args({200, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// One patrolling pilot's pass over 200 tagged planes: a tag lookup, and per
// plane a distance, a lock draw and a firing test.
void BM_PatrolScan(benchmark::State& state) {
    Battle b(200, false);
    auto pilots = b.engine.scene().findObjectsOfType<AIController>();
    AIController* ai = pilots.front();
    for (auto _ : state) {
        ai->Target.reset();
        ai->AIstate = AIState::Patrol;
        ai->update();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PatrolScan)->Unit(benchmark::kMicrosecond);

}  // namespace
