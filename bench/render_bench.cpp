// Frames per second of the "Demo" scene at 1280x720, offscreen (SDL's offscreen
// driver, no display) and, when a display is there (xvfb-run -a), in a window.
// Counters: fps (whole frames, GPU finished each frame), draw_calls (3D + GUI
// per frame), triangles. Also the CPU side of a frame without GL.

#include "content/demo_scene.h"
#include "content/registration.h"
#include "platform/core/core.h"
#include "platform/core/screen.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace kestrel;

namespace {

void runDemo(benchmark::State& state, bool headless, bool withGl) {
    Log::setConsole(false);
    registerAllComponents();
    Engine engine;
    std::unique_ptr<Window> window;
    if (withGl) {
        WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.headless = headless;
        o.vsync = false;
        window = std::make_unique<Window>(o);
        if (!window->hasGl()) {
            state.SkipWithError("no GL context");
            return;
        }
        engine.addSubsystem(window.get());
    } else {
        Screen::setSize(1280, 720);
    }
    Renderer renderer(window.get());
    engine.addSubsystem(&renderer);
    buildDemoScene(engine.scene(), World::Ocean);
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);  // fill the trails, warm the caches

    for (auto _ : state) {
        engine.frame(1.0 / 60);
        renderer.finish();
    }
    const RenderStats& s = renderer.stats();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.drawCalls + s.guiDrawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["particles"] = s.particles;
    engine.scene().clear();
    engine.removeSubsystem(&renderer);
    if (window) engine.removeSubsystem(window.get());
}

void BM_DemoFrameOffscreen(benchmark::State& state) { runDemo(state, true, true); }

void BM_DemoFrameWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY (run under xvfb-run -a)");
        return;
    }
    runDemo(state, false, true);
}

void BM_DemoFrameNoGl(benchmark::State& state) { runDemo(state, true, false); }

}  // namespace

BENCHMARK(BM_DemoFrameOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DemoFrameWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DemoFrameNoGl)->Unit(benchmark::kMillisecond)->UseRealTime();
