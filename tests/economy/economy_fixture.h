#pragma once
// Shared pieces of the economy tests: an advertising service whose reports the
// test fires by hand (on the frame thread or from a thread of its own, as a real
// SDK's), and a world with a fresh memory-only store and the economy's links
// recorded.

#include "economy/ads_manager.h"
#include "economy/app_open.h"
#include "economy/deduction_money.h"
#include "economy/economy_registration.h"
#include "economy/reward_payment.h"
#include "economy/show_total_quantites_left.h"
#include "platform/app/settings.h"
#include "platform/ads/ad_service.h"
#include "platform/store/pref_store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrel::test {

// Records every request; reports only when the test says so.
class FakeAdService final : public ads::AdService {
public:
    struct Load {
        ads::AdFormat format;
        std::string unit;
        ads::LoadCallback callback;
    };

    std::vector<Load> loads;
    std::vector<ads::InitCallback> inits;
    std::vector<std::string> bannersCreated;  // unit ids
    int bannerLoads = 0;
    std::set<uint64_t> bannersAlive;
    std::vector<uint64_t> shown;              // ids, in order (show and showRewarded)
    std::vector<uint64_t> destroyed;
    std::map<uint64_t, ads::RewardCallback> rewardCallbacks;
    std::map<uint64_t, ads::FullScreenEvents> events;
    std::map<uint64_t, ads::AppStateHandler> stateHandlers;
    std::set<uint64_t> showable;

    int loadCount(ads::AdFormat f) const {
        return static_cast<int>(std::count_if(loads.begin(), loads.end(), [f](const Load& l) { return l.format == f; }));
    }
    // The latest load of a format, answered with a fresh advertisement (its handle) or an error.
    ads::AdHandle fill(ads::AdFormat f) {
        ads::AdHandle ad{nextId_++};
        showable.insert(ad.id);
        latest(f).callback(ad, std::nullopt);
        return ad;
    }
    void fail(ads::AdFormat f, std::string message) {
        latest(f).callback(std::nullopt, ads::AdError{ads::kErrorNoFill, "fake", std::move(message)});
    }
    Load& latest(ads::AdFormat f) {
        for (auto it = loads.rbegin(); it != loads.rend(); ++it)
            if (it->format == f) return *it;
        ADD_FAILURE() << "no load of " << ads::toString(f);
        static Load none{};
        return none;
    }
    void completeInits() {
        auto pending = std::move(inits);
        inits.clear();
        for (auto& cb : pending) cb({true, "ready"});
    }
    void reward(ads::AdHandle ad, double amount = 1) { rewardCallbacks.at(ad.id)({"Reward", amount}); }
    void setState(ads::AppState s) {
        auto handlers = stateHandlers;
        for (auto& [id, h] : handlers) h(s);
    }

    void initialize(ads::InitCallback onComplete) override { inits.push_back(std::move(onComplete)); }
    ads::BannerHandle createBanner(const std::string& unit, ads::AdSize, ads::AdPosition) override {
        bannersCreated.push_back(unit);
        ads::BannerHandle b{nextId_++};
        bannersAlive.insert(b.id);
        return b;
    }
    void loadBanner(ads::BannerHandle b, const ads::AdRequest&) override {
        if (bannersAlive.count(b.id)) ++bannerLoads;
    }
    void destroyBanner(ads::BannerHandle b) override { bannersAlive.erase(b.id); }
    void loadInterstitial(const std::string& unit, const ads::AdRequest&, ads::LoadCallback cb) override {
        loads.push_back({ads::AdFormat::Interstitial, unit, std::move(cb)});
    }
    void loadRewarded(const std::string& unit, const ads::AdRequest&, ads::LoadCallback cb) override {
        loads.push_back({ads::AdFormat::Rewarded, unit, std::move(cb)});
    }
    void loadAppOpen(const std::string& unit, const ads::AdRequest&, ads::LoadCallback cb) override {
        loads.push_back({ads::AdFormat::AppOpen, unit, std::move(cb)});
    }
    bool canShow(ads::AdHandle ad) const override { return showable.count(ad.id) > 0; }
    void show(ads::AdHandle ad) override {
        shown.push_back(ad.id);
        showable.erase(ad.id);
    }
    void showRewarded(ads::AdHandle ad, ads::RewardCallback cb) override {
        shown.push_back(ad.id);
        showable.erase(ad.id);
        rewardCallbacks[ad.id] = std::move(cb);
    }
    void destroy(ads::AdHandle ad) override {
        destroyed.push_back(ad.id);
        showable.erase(ad.id);
    }
    void setEvents(ads::AdHandle ad, ads::FullScreenEvents e) override { events[ad.id] = std::move(e); }
    std::optional<ads::ResponseInfo> responseInfo(ads::AdHandle ad) const override {
        return ads::ResponseInfo{"resp-" + std::to_string(ad.id), "FakeAdapter", "unit", 5};
    }
    ads::AppStateToken addAppStateHandler(ads::AppStateHandler h) override {
        ads::AppStateToken t{nextId_++};
        stateHandlers[t.id] = std::move(h);
        return t;
    }
    void removeAppStateHandler(ads::AppStateToken t) override { stateHandlers.erase(t.id); }

private:
    uint64_t nextId_ = 100;
};

// Links recorded instead of a game manager and a main menu.
struct LinkRecorder {
    int levelCompletes = 0;
    int notices = 0;
    bool gameManagerAlive = true;
    bool menuAlive = true;

    LinkRecorder() {
        economy::RewardLinks::completeRunningLevel = [this] {
            if (!gameManagerAlive) return false;
            ++levelCompletes;
            return true;
        };
        economy::RewardLinks::showAdNotAvailable = [this] {
            if (!menuAlive) return false;
            ++notices;
            return true;
        };
        economy::RewardLinks::showRewardPaid = [this](const std::string& what) {
            if (!menuAlive) return false;
            paid.push_back(what);
            return true;
        };
        economy::RewardLinks::showAdNotAvailableInFlight = nullptr;
        economy::RewardLinks::showRewardPaidInFlight = nullptr;
    }
    ~LinkRecorder() {
        economy::RewardLinks::completeRunningLevel = nullptr;
        economy::RewardLinks::showAdNotAvailable = nullptr;
        economy::RewardLinks::showRewardPaid = nullptr;
    }
    std::vector<std::string> paid;  // what each paid notice said
};

// The ad-unit identifiers of a settings file, installed while a test runs (the
// built-in settings name none, so every kind would be off).
struct TestAdUnits {
    Settings before = Settings::current();
    TestAdUnits() {
        Settings s = before;
        s.banner_unit = "test-banner";
        s.interstitial_unit = "test-interstitial";
        s.rewarded_unit = "test-rewarded";
        s.app_open_unit = "test-app-open";
        Settings::install(s);
    }
    ~TestAdUnits() { Settings::install(before); }
};

// A world with a fresh store (every key unset), the settings' ad units and the economy registered.
class EconomyTest : public ::testing::Test {
protected:
    EconomyTest() { registerEconomyComponents(); }

    static int stored(const char* key) { return PrefStore::GetInt(key); }
    static void store(const char* key, int v) { PrefStore::SetInt(key, v); }

    // The controller on an object of its own (as every scene holds one).
    AdsManager& makeController(const char* name = "AdsManager") {
        return world.object(name).addComponent<AdsManager>();
    }

    TestAdUnits units;
    PrefStore prefs;  // memory-only, current while the test runs
    LinkRecorder links;
    TestWorld world;
};

}  // namespace kestrel::test
