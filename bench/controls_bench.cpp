// Cost of the control layout in a gameplay frame: the eleven placers read their
// flag (and, when customised, three floats) from the store and move their
// control every frame; a customised placer also logs its flag every frame.

#include "content/registration.h"
#include "controls/control_layout.h"
#include "platform/core/core.h"
#include "platform/store/pref_store.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace kestrel;

namespace {

void BM_ElevenPlacersPerFrame(benchmark::State& state) {
    Log::setConsole(false);
    registerAllComponents();
    PrefStore store;  // memory-only
    const bool customised = state.range(0) != 0;
    Engine engine;
    for (const ControlInfo& c : kControls) {
        if (customised) {
            PrefStore::SetString(controlFlagKey(c), "true");
            for (int a = 0; a < 3; ++a) PrefStore::SetFloat(controlPositionKey(c, a), float(c.number * 10 + a));
        }
        SceneObject& o = engine.scene().createObject(c.name);
        const ComponentType* t = ComponentRegistry::find(std::string(c.name) + "_Drop");
        auto comp = t->create();
        static_cast<ControlPlacer*>(comp.get())->control = &o;
        o.addComponent(std::move(comp), *t);
    }
    engine.frame(0.0);
    for (auto _ : state) engine.scene().dispatch(DispatchHook::Update);
    state.SetItemsProcessed(state.iterations() * kControlCount);
    Log::clearEntries();
}
BENCHMARK(BM_ElevenPlacersPerFrame)->Arg(0)->Arg(1);

}  // namespace
