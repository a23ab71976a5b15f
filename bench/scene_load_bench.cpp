// A scene file of many root objects: loaded, checked and unloaded. Each step must
// grow with the number of roots, not with its square (25k to 200k roots below).

#include "content/loader.h"
#include "platform/core/core.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kestrel;

namespace {

namespace fs = std::filesystem;

// A content folder whose one scene holds `roots` bare root objects.
fs::path writeScene(int roots) {
    const fs::path dir = fs::temp_directory_path() / ("kestrel-bench-roots-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(roots));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    std::ofstream f(dir / "scenes" / "Big.json");
    f << "{\"objects\": [";
    for (int i = 0; i < roots; ++i) f << (i ? ",\n" : "\n") << "{\"name\": \"o" << i << "\"}";
    f << "]}\n";
    return dir;
}

// Loads the scene and unloads it again; both are timed.
void BM_SceneRootsLoadAndUnload(benchmark::State& state) {
    Log::setConsole(false);
    const int roots = static_cast<int>(state.range(0));
    const fs::path dir = writeScene(roots);
    Engine engine;
    ContentLoader loader(dir.string());
    loader.registerScenes(engine.scenes());
    for (auto _ : state) {
        if (!engine.scenes().loadNow(engine.scene(), "Big")) state.SkipWithError("the scene did not load");
        engine.scene().unloadAll();
    }
    state.counters["roots"] = roots;
    fs::remove_all(dir);
}
BENCHMARK(BM_SceneRootsLoadAndUnload)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The start's check of every scene: built into a scratch scene, dropped after.
void BM_SceneRootsValidate(benchmark::State& state) {
    Log::setConsole(false);
    const int roots = static_cast<int>(state.range(0));
    const fs::path dir = writeScene(roots);
    Engine engine;
    ContentLoader loader(dir.string());
    for (auto _ : state) {
        if (!loader.validateScenes(engine.scene()).empty()) state.SkipWithError("the scene did not check");
    }
    state.counters["roots"] = roots;
    fs::remove_all(dir);
}
BENCHMARK(BM_SceneRootsValidate)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
