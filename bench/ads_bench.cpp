// Costs of the simulated advertising service on the frame thread: what an idle
// frame pays for having it plugged in, and one report's trip through the worker.

#include "platform/ads/simulated_ad_service.h"
#include "platform/core/core.h"

#include <benchmark/benchmark.h>

using namespace kestrel;
using namespace kestrel::ads;

namespace {

// An empty frame with the service plugged in (1) or not (0); the difference is
// what the service costs when nothing is due: one lock on the worker, one on the queue.
void BM_AdsIdleFrame(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    SimulatedAdService ads;
    if (state.range(0)) engine.addSubsystem(&ads);
    for (auto _ : state) engine.frame(0.02);
    engine.removeSubsystem(&ads);
}
BENCHMARK(BM_AdsIdleFrame)->Arg(0)->Arg(1);

// `n` loads requested in one frame, reported in the next: worker hand-off,
// queue hand-off and the callbacks, per frame.
void BM_AdsLoadRoundTrip(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    SimulatedAdConfig c;
    c.load_latency_s = 0;
    SimulatedAdService ads(c);
    engine.addSubsystem(&ads);
    const int n = static_cast<int>(state.range(0));
    int64_t reported = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            ads.loadInterstitial("u", {}, [&](std::optional<AdHandle> ad, auto) {
                ++reported;
                if (ad) ads.destroy(*ad);
            });
        engine.frame(0.02);
    }
    state.SetItemsProcessed(reported);
    engine.removeSubsystem(&ads);
}
BENCHMARK(BM_AdsLoadRoundTrip)->Arg(1)->Arg(16);

}  // namespace
