// Cost of the store's end-of-frame commit: the changed keys of one frame written
// in one SQLite transaction (WAL, synchronous=NORMAL), and of a Save (synced).
// Report the median: `kestrel_bench --benchmark_filter=Store`.

#include "platform/store/pref_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace kestrel;

namespace {

struct BenchStore {
    std::string dir = (std::filesystem::temp_directory_path() / ("kestrel-store-bench-" + std::to_string(getpid())))
                          .string();
    std::unique_ptr<PrefStore> store;
    BenchStore() {
        std::filesystem::remove_all(dir);
        std::string error;
        store = PrefStore::open(dir + "/prefs.sqlite", error);
        // A store of a played game: the eight record keys, wallet, flags, the layout.
        for (int i = 0; i < 200; ++i) store->setInt("key" + std::to_string(i), i);
        store->save();
    }
    ~BenchStore() {
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

// A frame that changed `keys` integer keys (1: a coin counter; 8: a Preferences
// write without its flush; 44: a whole control layout).
void BM_StoreFrameCommit(benchmark::State& state) {
    BenchStore b;
    const int keys = static_cast<int>(state.range(0));
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        for (int k = 0; k < keys; ++k) b.store->setInt("key" + std::to_string(k), v);
        b.store->endFrame();
    }
    state.counters["keys"] = keys;
}
BENCHMARK(BM_StoreFrameCommit)->Arg(1)->Arg(8)->Arg(44)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A frame that changed nothing: the commit must cost next to nothing.
void BM_StoreIdleFrame(benchmark::State& state) {
    BenchStore b;
    for (auto _ : state) b.store->endFrame();
}
BENCHMARK(BM_StoreIdleFrame)->Unit(benchmark::kMicrosecond);

// Save(): the Preferences flush, synced to the disk.
void BM_StoreSave(benchmark::State& state) {
    BenchStore b;
    int32_t v = 0;
    for (auto _ : state) {
        for (int k = 0; k < 8; ++k) b.store->setInt("key" + std::to_string(k), ++v);
        b.store->save();
    }
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
