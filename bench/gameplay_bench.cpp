// The gameplay scene per frame, without GL: the level set-up done, the in-flight
// screen live (counters, countdown, marker, cue texts), the jet, the enemy
// pilots and physics running while a level is played (5: three enemies, 24: ten). Also the cost of loading and setting up the whole scene (24 levels,
// both jets, three environments, every screen).

#include "content/loader.h"
#include "content/meshes.h"
#include "content/registration.h"
#include "platform/core/core.h"
#include "platform/store/pref_store.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace kestrel;

namespace {

std::string assetsDir() { return std::string(KESTREL_BENCH_SOURCE_DIR) + "/assets"; }

void BM_GameplaySceneFrame(benchmark::State& state) {
    Log::setConsole(false);
    registerAllComponents();
    registerMeshes();
    PrefStore store;
    store.setInt("level", static_cast<int>(state.range(0)));
    Engine engine;
    ContentLoader loader(assetsDir());
    loader.loadTemplates(engine.scene());
    loader.registerScenes(engine.scenes());
    if (!engine.scenes().loadNow(engine.scene(), "GamePlay")) {
        state.SkipWithError("GamePlay did not load");
        return;
    }
    engine.frame(1.0 / 60);
    for (auto _ : state) engine.frame(1.0 / 60);
    state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
}
// 3000 frames: the first 50 s of the level, before its countdown can end it.
BENCHMARK(BM_GameplaySceneFrame)->Arg(5)->Arg(24)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_GameplaySceneLoad(benchmark::State& state) {
    Log::setConsole(false);
    registerAllComponents();
    registerMeshes();
    PrefStore store;
    store.setInt("level", 12);
    Engine engine;
    ContentLoader loader(assetsDir());
    loader.loadTemplates(engine.scene());
    loader.registerScenes(engine.scenes());
    for (auto _ : state) {
        engine.scenes().request("GamePlay");
        engine.frame(1.0 / 60);  // loaded at the end of this frame
        engine.frame(1.0 / 60);  // set up (start hooks) in this one
    }
}
BENCHMARK(BM_GameplaySceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
