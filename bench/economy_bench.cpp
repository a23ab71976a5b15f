// Costs of the wallet and the reward payment on the frame thread: what the shop
// screens pay every frame, and one reward's payment.

#include "economy/ads_manager.h"
#include "economy/deduction_money.h"
#include "economy/reward_payment.h"
#include "economy/show_total_quantites_left.h"
#include "platform/core/core.h"
#include "platform/store/pref_store.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace kestrel;

namespace {

// A frame of a shop screen: the wallet (panel flags, coin clamp) and the totals
// display with its twenty texts (range 1), against an empty frame (range 0).
void BM_ShopScreenFrame(benchmark::State& state) {
    Log::setConsole(false);
    PrefStore store;
    PrefStore::SetInt("score", 4321);
    PrefStore::SetInt("diamond", 12);
    Engine engine;
    if (state.range(0)) {
        SceneObject& canvas = engine.scene().createObject("Shop");
        SceneObject& panel = engine.scene().createObject("DiamondPanel", &canvas);
        auto& wallet = canvas.addComponent<DeductionMoney>();
        wallet.DiamondsPanel = &panel;
        auto& totals = canvas.addComponent<ShowTotalQuantitesLeft>();
        for (Ref<Text>* field : totals.texts())
            *field = &engine.scene().createObject("Text", &canvas).addComponent<Text>();
    }
    for (auto _ : state) engine.frame(0.02);
}
BENCHMARK(BM_ShopScreenFrame)->Arg(0)->Arg(1);

// The reward step with all five flags pending and no wallet alive: log lines,
// store reads and writes, the level link.
void BM_PayAllPendingRewards(benchmark::State& state) {
    Log::setConsole(false);
    PrefStore store;
    Engine engine;
    for (auto _ : state) {
        for (const char* f : {"GiveDiamond", "WatchaddCoin", "TransferMissiles", "GiveBullets", "SkipLevel"})
            PrefStore::SetInt(f, 1);
        economy::payPendingRewards();
        Log::clearEntries();
    }
}
BENCHMARK(BM_PayAllPendingRewards);

// Reports made on another thread and run at the next drain: the hand-off the
// controller puts between an SDK's threads and the store. 256 reports per
// thread, so the thread's start is spread thin; items are reports.
void BM_ReportHandoffFromAnotherThread(benchmark::State& state) {
    economy::FrameThreadHandoff handoff;
    int64_t ran = 0;
    auto report = handoff.wrap(std::function<void(int)>([&](int v) { ran += v; }));
    for (auto _ : state) {
        std::thread([&] {
            for (int i = 0; i < 256; ++i) report(1);
        }).join();
        handoff.drain();
    }
    state.SetItemsProcessed(ran);
}
BENCHMARK(BM_ReportHandoffFromAnotherThread);

}  // namespace
