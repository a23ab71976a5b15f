// Costs of the core's per-frame paths: hook dispatch, tag lookups, spawning.

#include "platform/core/core.h"

#include <benchmark/benchmark.h>

using namespace kestrel;

namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    void update() override { ++ticks; }
};

class Idle : public Component {};

// Per-component cost of dispatching the update hook.
void BM_UpdateDispatch(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    const int idle = static_cast<int>(state.range(1));
    // Ten update components per object, with `idle` hook-less components made
    // between them: those must cost nothing but the memory they spread out.
    for (int i = 0; i < n / 10; ++i) {
        auto& o = engine.scene().createObject("o");
        for (int k = 0; k < 10; ++k) {
            o.addComponent<Ticker>();
            for (int j = 0; j < idle; ++j) o.addComponent<Idle>();
        }
    }
    engine.frame(0.0);  // start them all
    for (auto _ : state) engine.scene().dispatch(DispatchHook::Update);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

// Whole frame with 100,000 update components (start pass, routines, end of frame).
void BM_FrameWithComponents(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    for (int i = 0; i < 10000; ++i) {
        auto& o = engine.scene().createObject("o");
        for (int k = 0; k < 10; ++k) o.addComponent<Ticker>();
    }
    engine.frame(0.02);
    for (auto _ : state) engine.frame(0.02);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FrameWithComponents)->Unit(benchmark::kMicrosecond);

// Lookup of one tag among 10,000 live objects; cost should follow the result size.
void BM_TagLookup(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    const int tagged = static_cast<int>(state.range(0));
    for (int i = 0; i < 10000; ++i)
        engine.scene().createObject("o").setTag(i < tagged ? "Enemy" : (i % 2 ? "Scene" : "Untagged"));
    size_t found = 0;
    for (auto _ : state) {
        auto v = engine.scene().findObjectsWithTag("Enemy");
        found += v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["result"] = static_cast<double>(tagged);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_TagLookup)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kNanosecond);

// Spawning and destroying 1,000 copies of a 10-object template.
void BM_SpawnDestroy(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    Scene& s = engine.scene();
    auto& tpl = s.createTemplate("Jet");
    tpl.addComponent<Ticker>();
    SceneObject* parent = &tpl;
    for (int i = 0; i < 9; ++i) {
        auto& c = s.createObject("part" + std::to_string(i), i % 3 == 0 ? &tpl : parent);
        c.addComponent<Ticker>();
        parent = &c;
    }
    std::vector<SceneObject*> made;
    made.reserve(1000);
    for (auto _ : state) {
        made.clear();
        for (int i = 0; i < 1000; ++i) made.push_back(s.spawn(tpl, Vec3(i, 0, 0), math::kIdentity));
        for (SceneObject* o : made) s.destroy(o);
        s.endOfFrame();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SpawnDestroy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
