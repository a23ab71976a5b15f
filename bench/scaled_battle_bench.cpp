// The scaled battle: N jets of the last level's kinds (the ace and the missile ace,
// in turn) hunting each other headless, N = 25 ... 3,200, at the same density for
// every N (a jet for every 35,000 m² of a disc whose radius grows with the square root
// of N: 200 jets in a 1,500 m leash), so a battle twice the size should cost twice
// as much. Each jet is the game's own template (flight model, gun or gun and missile
// rack, damage, wreck, edge marker), its pilot and weapons turned on the other jets; a
// pilot locks on to what it can see (1,000 m), not to any jet of the battle; a
// spawner at the centre sends a new jet every frame while the count is short.
//
// Reports, per N, the thread CPU time of a whole engine frame (median and 99th
// percentile over 10 s of game time once the battle is under way), the median per
// jet, and the jets alive on average. bench/scaled_battle.sh runs every N and
// prints the table and the log-log slope.

#include "content/loader.h"
#include "content/registration.h"
#include "flight/ai_controller.h"
#include "flight/enemy_spawner.h"
#include "platform/core/core.h"
#include "platform/physics/physics_world.h"
#include "weapons/weapon_controller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// As in a headless run: no frame is seen, so no component's onGui runs.
struct Unseen : Subsystem {
    bool guiSeen() const override { return false; }
};

struct ScaledBattle {
    Unseen unseen;  // before the engine, so it outlives it
    Engine engine;
    PhysicsWorld physics{engine};
    ContentLoader loader{std::string(KESTREL_BENCH_SOURCE_DIR) + "/assets"};
    float radius;

    explicit ScaledBattle(int jets) : radius(1500.0f * std::sqrt(static_cast<float>(jets) / 200.0f)) {
        Log::setConsole(false);
        registerAllComponents();
        engine.addSubsystem(&unseen);
        Random::seed(7);
        Scene& s = engine.scene();
        for (const std::string& e : loader.loadTemplates(s)) Log::error(e);
        SceneObject& centre = s.createObject("Battle centre");
        centre.transform().setPosition({0, 300, 0});
        centre.addComponent<BattleCenter>();

        std::vector<Ref<SceneObject>> kinds;
        for (const char* name : {"EnemyJetAce", "EnemyJetMissileAce"}) {
            SceneObject* tpl = loader.findTemplate(name, s);
            auto* ai = tpl->getComponent<AIController>();
            ai->TargetTag = {"Enemy"};
            ai->FlyDistance = radius;
            ai->DistanceLock = 1000;
            tpl->getComponent<WeaponController>()->TargetTag = {"Enemy"};  // copied into its launchers
            kinds.emplace_back(tpl);
        }
        for (int i = 0; i < jets; ++i) {
            // Uniform over the disc: the radius goes with the square root of a uniform draw.
            float r = radius * std::sqrt(Random::range(0.0f, 1.0f));
            float a = Random::range(0.0f, 6.2831853f);
            Vec3 p{r * std::cos(a), Random::range(260.0f, 420.0f), r * std::sin(a)};
            SceneObject* jet = s.spawn(*kinds[static_cast<size_t>(i % 2)], p, math::euler(0, Random::range(0.0f, 360.0f), 0));
            jet->setTag("Enemy");
        }
        SceneObject& sp = s.createObject("Spawner");
        sp.transform().setPosition({0, 340, 0});
        auto& spawner = sp.addComponent<EnemySpawner>();
        spawner.Objectman = kinds;
        spawner.enemyCount = jets;
        spawner.radius = static_cast<int>(radius * 0.7f);
        spawner.timeSpawn = 0;
    }
};

void BM_ScaledBattle(benchmark::State& state) {
    const int jets = static_cast<int>(state.range(0));
    std::vector<double> frames;
    double alive = 0, objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto battle = std::make_unique<ScaledBattle>(jets);
        Engine& engine = battle->engine;
        for (int i = 0; i < 150; ++i) engine.frame(0.02);  // 3 s: every pilot past its lock delay
        frames.clear();
        frames.reserve(500);
        alive = 0;
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i) {  // 10 s of game time
            double t0 = threadCpuMicros();
            engine.frame(0.02);
            frames.push_back(threadCpuMicros() - t0);
            alive += static_cast<double>(engine.scene().countWithTag("Enemy"));
            objects += static_cast<double>(engine.scene().objectCount());
        }
        state.PauseTiming();
        battle.reset();
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    state.counters["frame_us_median"] = median;
    state.counters["frame_us_p99"] = frames[frames.size() * 99 / 100];
    state.counters["us_per_jet"] = median / jets;
    state.counters["jets_alive"] = alive / static_cast<double>(frames.size());
    state.counters["objects_per_jet"] = objects / alive;
}
BENCHMARK(BM_ScaledBattle)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
