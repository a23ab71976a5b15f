/*
 * Runs the advertisement controller against a fake service, so that a test decides by hand when a
 * load is filled or fails and when a reward or screen event is reported. What the player asked for
 * stands in the store as integer flags; a reward pays the flags that hold 1, clears them and asks
 * for a new rewarded ad. The tests then check the store, the log texts, the fake's lists of
 * requests and what the link recorder saw. Order matters: a load must be filled before its ad can
 * show, and a report from another thread takes effect at the next world step. Tests on the
 * simulated service let world time drive the loads and showings instead.
 */
#include "economy_fixture.h"

#include "economy/economy_platform.h"
#include "platform/ads/simulated_ad_service.h"

#include <atomic>
#include <thread>

using namespace kestrel;
using namespace kestrel::test;
using ads::AdFormat;

namespace {

// GoogleTest builds a new fixture object for each test, so the fake's lists and counters start
// afresh and the exact counts below hold whatever ran before.
class AdsManagerTest : public EconomyTest {
protected:
    // Every scene holds the controller's object, as the content does; the menu
    // and the gameplay scene also hold a wallet.
    void addScenes() {
        // The lambda copies the pointer, not the text. That is enough because the names are string
        // literals, which outlive the loop and the registered scenes.
        for (const char* name : {"MainMenu", "LevelSelection", "GamePlay"}) {
            world.engine().scenes().add(name, [name](Scene& s) {
                s.createObject("AdsManager").addComponent<AdsManager>();
                // The string_view makes this a comparison of characters; comparing the two
                // pointers directly would depend on how the literals are stored.
                if (std::string_view(name) != "LevelSelection") s.createObject("Shop").addComponent<DeductionMoney>();
                return true;
            });
        }
    }
    void loadNow(const char* name) { world.engine().scenes().loadNow(world.scene(), name); }
    void loadAtEndOfFrame(const char* name) {
        SceneManager::load(name);
        // SceneManager::load only asks for the change; this step runs the frame at whose end the
        // new scene replaces the old one.
        world.step();
    }
    // The controller made, with a filled rewarded advertisement held.
    ads::AdHandle controllerWithRewardedAd() {
        // The controller asks for its rewarded ad while it is being created, so a request is
        // already waiting for fill to answer.
        makeController();
        return ads.fill(AdFormat::Rewarded);
    }

    // The member has the same name as the namespace. Before "::" the language looks up only
    // namespaces and types, so ads::AdHandle still names the namespace while ads.fill uses this
    // object.
    FakeAdService ads;
};

TEST_F(AdsManagerTest, CreationLoadsABannerARewardedAndAnInterstitialAdWithTheSettingsUnits) {
    AdsManager& m = makeController();
    EXPECT_EQ(AdsManager::instance.get(), &m);
    EXPECT_TRUE(m.object().keptAcrossLoads());
    EXPECT_EQ(ads.inits.size(), 1u);
    ASSERT_EQ(ads.bannersCreated.size(), 1u);
    EXPECT_EQ(ads.bannersCreated[0], Settings::current().banner_unit);
    EXPECT_EQ(ads.bannerLoads, 1);
    // The order is part of the check: the rewarded load is requested before the interstitial one,
    // and the log texts below must follow the same order.
    ASSERT_EQ(ads.loads.size(), 2u);
    EXPECT_EQ(ads.loads[0].format, AdFormat::Rewarded);
    EXPECT_EQ(ads.loads[0].unit, Settings::current().rewarded_unit);
    EXPECT_EQ(ads.loads[1].format, AdFormat::Interstitial);
    EXPECT_EQ(ads.loads[1].unit, Settings::current().interstitial_unit);
    EXPECT_EQ(TestWorld::logTexts(),
              (std::vector<std::string>{"Loading banner ad.", "Loading the rewarded ad.", "Loading the interstitial ad."}));

    // One load is filled and the other fails, so both outcomes are covered and neither format's
    // answer can be mistaken for the other's.
    ads.fill(AdFormat::Rewarded);
    ads.fail(AdFormat::Interstitial, "No fill.");
    EXPECT_TRUE(TestWorld::logged(
        "Rewarded ad loaded with response : Response ID: resp-101, Adapter: FakeAdapter, Ad unit: unit, Latency: 5 ms"));
    EXPECT_TRUE(TestWorld::loggedError("interstitial ad failed to load an ad with error : No fill. (code 3, fake)"));
}

TEST_F(AdsManagerTest, OneControllerServesTheWholeRunAcrossSceneLoads) {
    addScenes();
    loadNow("MainMenu");
    world.step();
    // Kept as a plain pointer for comparing identity: if a copy took over as the instance, the
    // address would differ.
    AdsManager* first = AdsManager::instance.get();
    ASSERT_NE(first, nullptr);

    // The last round returns to MainMenu, the scene the first controller came from, so the scene
    // that created it makes a copy too when it is loaded again.
    for (const char* next : {"LevelSelection", "GamePlay", "MainMenu"}) {
        loadAtEndOfFrame(next);
        world.step();  // the copy destroyed itself at the end of its first frame
        EXPECT_EQ(AdsManager::instance.get(), first) << next;
        EXPECT_EQ(world.scene().findObjectsOfType<AdsManager>().size(), 1u) << next;
    }
    // The copies asked for nothing: one banner, one load of each format, one initialise.
    EXPECT_EQ(ads.bannersCreated.size(), 1u);
    EXPECT_EQ(ads.bannerLoads, 1);
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 1);
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 1);
    EXPECT_EQ(ads.inits.size(), 1u);
}

// Each showing is followed by a fresh load once it leaves the screen (closed, or failed to
// show), and none shows within 30 s of game time after the last: time under a paused game
// does not count.
TEST_F(AdsManagerTest, TheInterstitialIsReloadedAfterEachShowingAndPacedByGameTime) {
    makeController();
    // The handle's id ties the steps together: the fake records it in shown and files the
    // showing's event handlers under it.
    ads::AdHandle first = ads.fill(AdFormat::Interstitial);
    AdsManager::instance->ShowInterstitial();
    EXPECT_TRUE(TestWorld::logged("Showing interstitial ad."));
    ASSERT_EQ(ads.shown, (std::vector<uint64_t>{first.id}));
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 1);  // not while it shows
    ASSERT_TRUE(ads.events[first.id].fullScreenClosed);
    // Closing is what triggers the reload: the count goes from 1, the load at creation, to 2.
    ads.events[first.id].fullScreenClosed();
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 2);
    ads::AdHandle second = ads.fill(AdFormat::Interstitial);

    // The pacing adds up as 20 s of play, then 60 s at time scale 0 that add nothing, then 10 s
    // more below: 20 + 0 + 10 = 30, which just reaches the limit.
    world.stepSeconds(20);
    Time::setTimeScale(0);  // a paused game: 60 s that are no play
    world.stepSeconds(60);
    Time::setTimeScale(1);
    // Emptied so that the two log checks below read only what the refused request wrote. An ad is
    // loaded at this point, so the refusal must name the pacing and not a missing ad.
    Log::clearEntries();
    AdsManager::instance->ShowInterstitial();
    EXPECT_EQ(ads.shown.size(), 1u);
    EXPECT_TRUE(TestWorld::logged("Interstitial ad held back: 20 s of play since the last one."));
    EXPECT_FALSE(TestWorld::loggedError("Interstitial ad is not ready yet."));

    world.stepSeconds(10);
    AdsManager::instance->ShowInterstitial();
    ASSERT_EQ(ads.shown, (std::vector<uint64_t>{first.id, second.id}));
    // A failed showing must also lead to a reload, or the controller would hold a spent ad: the
    // third load follows those from creation and from the close above.
    ads.events[second.id].fullScreenFailed(ads::AdError{ads::kErrorInternal, "fake", "Broken."});
    EXPECT_TRUE(TestWorld::loggedError("Interstitial ad failed to show: Broken. (code 0, fake)"));
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 3);
}

// The load requested at creation is left unanswered, which must give the not-ready error and not
// the pacing message, as there has been no earlier showing.
TEST_F(AdsManagerTest, AnInterstitialThatNeverLoadedIsNotReady) {
    makeController();
    AdsManager::instance->ShowInterstitial();
    EXPECT_TRUE(TestWorld::loggedError("Interstitial ad is not ready yet."));
    EXPECT_TRUE(ads.shown.empty());
}

TEST_F(AdsManagerTest, ARewardPaysEveryPendingFlagAndRequestsANewRewardedAd) {
    ads::AdHandle ad = controllerWithRewardedAd();
    // Two flags are pending for a single showing. The reward settles both at once: 1 diamond and
    // 500 bullets.
    store("GiveDiamond", 1);
    store("GiveBullets", 1);
    AdsManager::instance->ShowRewardedVideo();
    ASSERT_EQ(ads.shown, (std::vector<uint64_t>{ad.id}));
    // The log is compared as a whole below, so the texts from creation and from the showing have
    // to go first.
    Log::clearEntries();

    ads.reward(ad, 1);
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("Bullets"), 500);
    EXPECT_EQ(stored("GiveDiamond"), 0);
    EXPECT_EQ(stored("GiveBullets"), 0);
    EXPECT_EQ(TestWorld::logTexts(),
              (std::vector<std::string>{"Rewarded ad rewarded the user. Type: Reward, amount: 1.", "PlayerRewarded",
                                        "RewardedDiamond", "RewardedBullets", "Loading the rewarded ad."}));
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 2);
    EXPECT_EQ(ads.destroyed, (std::vector<uint64_t>{ad.id}));  // the watched one is given back
    // The handle is empty between the reward and the answer to the new load, so a second watch
    // cannot show the ad that has just been given back.
    EXPECT_FALSE(AdsManager::instance->_rewardedAd);
    ads::AdHandle next = ads.fill(AdFormat::Rewarded);
    EXPECT_EQ(AdsManager::instance->_rewardedAd, next);
}

// The player sees what a watched advertisement paid; one that fails to show says so
// (the no-advertisement notice), pays nothing and is replaced.
TEST_F(AdsManagerTest, APaidRewardShowsWhatItPaidAndAFailedShowingSaysSo) {
    // This local hides the fixture's member of the same name, so the checks on paid and notices in
    // this test read this recorder.
    LinkRecorder links;
    ads::AdHandle ad = controllerWithRewardedAd();
    store("WatchaddCoin", 1);
    store("GiveBullets", 1);
    AdsManager::instance->ShowRewardedVideo();
    ads.reward(ad, 1);
    // One message covers both flags, with the coins before the bullets.
    EXPECT_EQ(links.paid, (std::vector<std::string>{"+1000 coins, +500 bullets"}));

    ads::AdHandle second = ads.fill(AdFormat::Rewarded);
    store("GiveDiamond", 1);
    AdsManager::instance->ShowRewardedVideo();
    ASSERT_TRUE(ads.events[second.id].fullScreenFailed);
    // Read just before the failure, so the check below counts the one replacement load and does
    // not depend on how many came earlier.
    const int loads = ads.loadCount(AdFormat::Rewarded);
    ads.events[second.id].fullScreenFailed(ads::AdError{ads::kErrorInternal, "fake", "Broken."});
    EXPECT_TRUE(TestWorld::loggedError("Rewarded ad failed to show: Broken. (code 0, fake)"));
    EXPECT_EQ(links.notices, 1);
    // A failed showing clears the flag without paying it. Left at 1, it would be paid by the next
    // reward, after the player had been told there was no ad.
    EXPECT_EQ(stored("GiveDiamond"), 0);
    EXPECT_EQ(stored("diamond"), 0);
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), loads + 1);
    EXPECT_EQ(links.paid.size(), 1u);
}

TEST_F(AdsManagerTest, AllFiveFlagsArePaidInTheirOrderAndTheSkipCompletesTheRunningLevel) {
    ads::AdHandle ad = controllerWithRewardedAd();
    // The flags are stored in the reverse of the order in which they are paid, so the expected log
    // shows that the controller's own order decides and not the order of storing.
    for (const char* f : {"SkipLevel", "GiveBullets", "TransferMissiles", "WatchaddCoin", "GiveDiamond"}) store(f, 1);
    store("Missiles", 4);
    AdsManager::instance->ShowRewardedVideo();
    Log::clearEntries();
    // The amount the service reports is logged but does not scale the payment: with 2.5 the store
    // still gains 1 diamond, 1000 coins, 1 missile (4 becomes 5) and 500 bullets.
    ads.reward(ad, 2.5);

    std::vector<std::string> expected = {"Rewarded ad rewarded the user. Type: Reward, amount: 2.5.",
                                         "PlayerRewarded",
                                         "RewardedDiamond",
                                         "RewardedCoins",
                                         "RewardedMissiles",
                                         "RewardedBullets",
                                         "RewardedLevelSkiped",
                                         "Loading the rewarded ad."};
    EXPECT_EQ(TestWorld::logTexts(), expected);
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("score"), 1000);
    EXPECT_EQ(stored("Missiles"), 5);
    EXPECT_EQ(stored("Bullets"), 500);
    for (const char* f : {"SkipLevel", "GiveBullets", "TransferMissiles", "WatchaddCoin", "GiveDiamond"})
        EXPECT_EQ(stored(f), 0) << f;
    EXPECT_EQ(links.levelCompletes, 1);
    // The skip's own level completion shows no full-screen ad from here.
    EXPECT_EQ(ads.shown.size(), 1u);
}

// A flag is pending only when it equals 1 exactly. The 2 is neither paid nor cleared, while the
// coin flag beside it is paid as usual.
TEST_F(AdsManagerTest, OnlyFlagsHoldingOneArePaid) {
    ads::AdHandle ad = controllerWithRewardedAd();
    store("GiveDiamond", 2);  // not a pending mark
    store("WatchaddCoin", 1);
    AdsManager::instance->ShowRewardedVideo();
    ads.reward(ad);
    EXPECT_EQ(stored("diamond"), 0);
    EXPECT_EQ(stored("GiveDiamond"), 2);
    EXPECT_EQ(stored("score"), 1000);
}

TEST_F(AdsManagerTest, ASkipRewardWithNoGameManagerOnlyClearsTheFlag) {
    // Without a game manager there is no running level to complete, yet the flag must still go to
    // 0, or the skip would be applied by a later reward.
    links.gameManagerAlive = false;
    ads::AdHandle ad = controllerWithRewardedAd();
    store("SkipLevel", 1);
    AdsManager::instance->ShowRewardedVideo();
    ads.reward(ad);
    EXPECT_EQ(stored("SkipLevel"), 0);
    EXPECT_EQ(links.levelCompletes, 0);
}

// The missile flag outlives both an abandoned showing and a watch that finds no ad, so one later
// reward pays two requests: 1 missile and 1000 coins.
TEST_F(AdsManagerTest, AMissileRewardLeftPendingIsPaidWithTheNextCompletedAd) {
    ads::AdHandle first = controllerWithRewardedAd();
    auto* wallet = &world.object("Shop").addComponent<DeductionMoney>();
    world.step();

    wallet->WatchAddforMissiles();  // shown, then closed early: no report at all
    EXPECT_EQ(stored("TransferMissiles"), 1);
    ASSERT_EQ(ads.shown, (std::vector<uint64_t>{first.id}));

    // This goes down the path for a missing ad, which clears the coin flag just set but leaves the
    // missile flag at 1.
    wallet->WatchAddforCoin();  // the closed one cannot show again: no ad
    EXPECT_EQ(stored("WatchaddCoin"), 0);
    EXPECT_EQ(stored("TransferMissiles"), 1);

    // No close or reward was reported for the first ad, so the test itself asks for the load that
    // the second one answers.
    AdsManager::instance->LoadRewardedAd();
    ads::AdHandle second = ads.fill(AdFormat::Rewarded);
    wallet->WatchAddforCoin();
    ads.reward(second);
    EXPECT_EQ(stored("Missiles"), 1);
    EXPECT_EQ(stored("score"), 1000);
    EXPECT_EQ(stored("TransferMissiles"), 0);
    EXPECT_EQ(stored("WatchaddCoin"), 0);
}

// The scene's controller has asked for its ad but the load is never filled. Of the five flags, the
// missile one is the exception that stays at 1.
TEST_F(AdsManagerTest, WithNoRewardedAdFourFlagsAreClearedAndTheMenuShowsItsNotice) {
    addScenes();
    loadNow("MainMenu");
    world.step();
    for (const char* f : {"GiveDiamond", "WatchaddCoin", "TransferMissiles", "GiveBullets", "SkipLevel"}) store(f, 1);

    DeductionMoney::instance->WatchAddforDiamond();  // nothing loaded yet
    for (const char* f : {"GiveDiamond", "WatchaddCoin", "GiveBullets", "SkipLevel"}) EXPECT_EQ(stored(f), 0) << f;
    EXPECT_EQ(stored("TransferMissiles"), 1);
    EXPECT_EQ(links.notices, 1);
    // This text belongs to the gameplay scene; in the menu the notice takes its place.
    EXPECT_FALSE(TestWorld::logged("AdsNotAvailable"));
    EXPECT_TRUE(ads.shown.empty());
}

// The counterpart of the menu case: the flag is cleared in the same way, but the player gets no
// notice and the log carries the text instead.
TEST_F(AdsManagerTest, WithNoRewardedAdTheGameplaySceneOnlyLogs) {
    addScenes();
    loadNow("GamePlay");
    world.step();
    store("GiveBullets", 1);
    DeductionMoney::instance->WatchAddforBullets();
    EXPECT_EQ(stored("GiveBullets"), 0);
    EXPECT_TRUE(TestWorld::logged("AdsNotAvailable"));
    EXPECT_EQ(links.notices, 0);
}

TEST_F(AdsManagerTest, OutsideTheMenuAndGameplayNothingIsShownWhenNoMenuRuns) {
    links.menuAlive = false;
    addScenes();
    loadNow("LevelSelection");
    world.step();
    store("WatchaddCoin", 1);
    // This scene has no wallet, so the controller is called directly. The flag must be cleared
    // even though there is nowhere to show a notice.
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_EQ(stored("WatchaddCoin"), 0);
    EXPECT_EQ(links.notices, 0);
    EXPECT_FALSE(TestWorld::logged("AdsNotAvailable"));
}

TEST_F(AdsManagerTest, ARewardThatArrivesAfterItsSceneWasUnloadedStillPaysThroughTheStore) {
    addScenes();
    loadNow("MainMenu");
    world.step();
    ads::AdHandle ad = ads.fill(AdFormat::Rewarded);
    DeductionMoney::instance->WatchAddforDiamond();
    ASSERT_EQ(ads.shown.size(), 1u);

    // The controller is kept across the load but the wallet is not, so the payment cannot depend
    // on the wallet that started the showing.
    loadAtEndOfFrame("LevelSelection");  // no wallet in this scene
    world.step();
    ASSERT_FALSE(DeductionMoney::instance);
    ads.reward(ad);
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("GiveDiamond"), 0);
    // One load from creation and one after the reward; the copy of the controller in the new scene
    // must not add a third.
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 2);
}

TEST_F(AdsManagerTest, ARewardForAControllerThatIsGoneStillPaysAndTouchesNothingFreed) {
    ads::AdHandle ad = controllerWithRewardedAd();
    store("GiveBullets", 1);
    AdsManager::instance->ShowRewardedVideo();
    // Destruction takes effect during the next step, which is why the instance is checked after
    // it. The service still holds the callback of the running showing.
    destroy(&AdsManager::instance->object());
    world.step();
    ASSERT_FALSE(AdsManager::instance);
    ads::RewardCallback late = ads.rewardCallbacks.at(ad.id);
    // The dropped report must not use up the showing's single payment: the same callback pays when
    // it is called again below.
    std::thread([&] { late({"Reward", 1}); }).join();  // no queue left: dropped
    EXPECT_EQ(stored("Bullets"), 0);
    late({"Reward", 1});  // on the frame thread: paid through the store
    EXPECT_EQ(stored("Bullets"), 500);
    EXPECT_EQ(stored("GiveBullets"), 0);
    // The payment needs only the store, but asking for a replacement ad needs a controller, so the
    // count stays at the one load from creation.
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 1);
}

TEST_F(AdsManagerTest, ARewardReportedTwiceForOneShowingPaysOnce) {
    ads::AdHandle ad = controllerWithRewardedAd();
    store("WatchaddCoin", 1);
    AdsManager::instance->ShowRewardedVideo();
    ads.reward(ad);
    // If the second report were paid, the score would reach 2000 and this flag would drop to 0;
    // the checks below rule out both.
    store("WatchaddCoin", 1);  // asked again meanwhile: the next reward's, not this one's
    ads.reward(ad);
    EXPECT_EQ(stored("score"), 1000);
    EXPECT_EQ(stored("WatchaddCoin"), 1);
    EXPECT_EQ(AdsManager::instance->rewardsPaid(), 1);
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 2);
    EXPECT_TRUE(TestWorld::loggedError("reported its reward again"));
}

TEST_F(AdsManagerTest, AFailedRewardedLoadIsLoggedAsAnErrorAndNotRetried) {
    makeController();
    ads.fail(AdFormat::Rewarded, "Network error.");
    EXPECT_TRUE(TestWorld::loggedError("Rewarded ad failed to load an ad with error : Network error."));
    // Further frames give a retry the chance to happen; the count must stay at the one load from
    // creation.
    world.step(10);
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 1);
    store("GiveDiamond", 1);
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_EQ(stored("GiveDiamond"), 0);
}

// The store in memory and a network the test switches off and on.
class SwitchedNetwork final : public EconomyPlatform {
public:
    // Starts unreachable, so the loads that fail early in the test count as failures for want of a
    // network.
    bool reachable = false;
    // Integers go to the same PrefStore as elsewhere, so replacing the platform changes nothing
    // but the network's answer.
    int getInt(const std::string& key) override { return PrefStore::GetInt(key); }
    void setInt(const std::string& key, int value) override { PrefStore::SetInt(key, value); }
    bool networkReachable() override { return reachable; }
};

TEST_F(AdsManagerTest, LoadsThatFailedWithNoNetworkAreAskedForAgainOnceItIsBack) {
    SwitchedNetwork network;
    // The replacement is a local object, so the earlier platform must be put back before the test
    // returns. The checks in between are EXPECTs, which carry on after a failure; a failing ASSERT
    // would return early and leave a dangling pointer installed.
    EconomyPlatform* before = &EconomyPlatform::get();
    EconomyPlatform::install(&network);
    makeController();
    ads.fail(AdFormat::Rewarded, "Network error.");
    ads.fail(AdFormat::Interstitial, "Network error.");
    world.step(10);
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 1);  // none while it stays away
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_EQ(links.notices, 1);  // the shop says there is none

    network.reachable = true;
    // A single update after the network returns is enough to ask again for both formats, each
    // going from 1 load to 2.
    world.step();
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 2);
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 2);
    ads.fill(AdFormat::Rewarded);
    store("WatchaddCoin", 1);
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_EQ(ads.shown.size(), 1u);
    world.step(10);  // loaded now: nothing more is asked for
    EXPECT_EQ(ads.loadCount(AdFormat::Rewarded), 2);
    EconomyPlatform::install(before);
}

TEST_F(AdsManagerTest, BannerControlHidesRecreatesAndReloads) {
    AdsManager& m = makeController();
    Log::clearEntries();
    m.HideBanner();
    EXPECT_TRUE(ads.bannersAlive.empty());
    m.HideBanner();  // none held: nothing more
    // The request is logged even without a view, so "Loading banner ad." appears twice in the list
    // below although only the last call adds a load.
    m.ShowBanner();  // no view: logged, nothing loaded
    EXPECT_EQ(ads.bannerLoads, 1);
    m.CreateBannerView();
    m.CreateBannerView();  // the first new view is given back, not left on screen
    EXPECT_EQ(ads.bannersAlive.size(), 1u);
    m.ShowBanner();
    EXPECT_EQ(ads.bannerLoads, 2);
    EXPECT_EQ(TestWorld::logTexts(),
              (std::vector<std::string>{"Destroying banner view.", "Loading banner ad.", "Creating banner view",
                                        "Creating banner view", "Loading banner ad."}));
}

// Built on the plain fixture, which has no fake service. The requests made at creation fail at
// once, so the error is in the log before the first step.
TEST_F(EconomyTest, WithNoServiceEveryRequestFailsCleanly) {
    ASSERT_EQ(ads::AdService::current(), nullptr);
    AdsManager& m = world.object("AdsManager").addComponent<AdsManager>();
    EXPECT_TRUE(TestWorld::loggedError("Rewarded ad failed to load an ad with error : No advertising service"));
    m.ShowInterstitial();
    store("GiveDiamond", 1);
    m.ShowRewardedVideo();
    m.HideBanner();
    m.CreateBannerView();
    world.step();
    EXPECT_EQ(stored("GiveDiamond"), 0);
    EXPECT_TRUE(TestWorld::loggedError("Interstitial ad is not ready yet."));
}

// A real SDK reports on threads of its own. The reward below is reported from
// another thread while the frame thread keeps reading the store: paying on the
// reporting thread would be a data race (ThreadSanitizer flags it) and would show
// in the store before the frame's drain. Only the next update may pay.
TEST_F(AdsManagerTest, ReportsFromAnotherThreadAreAppliedOnTheFrameThreadOnly) {
    makeController();
    world.step();
    // Joining first makes sure the report is queued before the checks, so they can tell a waiting
    // report from one that has not arrived.
    std::thread([&] { ads.latest(AdFormat::Rewarded).callback(ads::AdHandle{7}, std::nullopt); }).join();
    // Handle 7 was made up here and not handed out by fill, so the fake has to be told that it may
    // be shown.
    ads.showable.insert(7);
    EXPECT_FALSE(AdsManager::instance->_rewardedAd);  // not yet: it waits for the drain
    EXPECT_EQ(AdsManager::instance->pendingReports(), 1u);
    world.step();
    ASSERT_EQ(AdsManager::instance->_rewardedAd, ads::AdHandle{7});

    store("GiveDiamond", 1);
    store("GiveBullets", 1);
    AdsManager::instance->ShowRewardedVideo();
    // Atomic because one thread writes it while the other polls it; a plain bool would itself be a
    // data race.
    std::atomic<bool> reported{false};
    std::thread sdk([&] {
        ads.rewardCallbacks.at(7)({"Reward", 1});
        reported = true;
    });
    // Volatile keeps the compiler from discarding the reads in the loop, whose values are
    // otherwise unused. The reads are what a payment on the other thread would race with.
    volatile int seen = 0;
    while (!reported) {
        seen = PrefStore::GetInt("diamond") + PrefStore::GetInt("GiveDiamond");
        std::this_thread::yield();
    }
    sdk.join();
    // The report has certainly been made once the thread is joined, yet nothing may be paid before
    // the step below drains it.
    EXPECT_EQ(stored("diamond"), 0);
    EXPECT_EQ(stored("GiveDiamond"), 1);
    world.step();
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("Bullets"), 500);
    EXPECT_EQ(stored("GiveDiamond"), 0);
    EXPECT_EQ(stored("GiveBullets"), 0);
    (void)seen;
}

// The finished behaviour on the simulated service, headless: a store holding two
// pending flags and a filled rewarded advertisement; one watched reward pays both.
TEST_F(EconomyTest, OnTheSimulatedServiceOneWatchedRewardPaysBothPendingFlags) {
    ads::SimulatedAdConfig config;
    config.headless = true;
    config.load_latency_s = 0.1;
    config.show_duration_s = 0.5;
    ads::SimulatedAdService service(config);
    // Added before the controller is made, because the controller sends its first requests during
    // creation.
    world.engine().addSubsystem(&service);
    store("GiveDiamond", 1);
    store("GiveBullets", 1);

    makeController();
    // The times straddle the configured ones: 0.2 s passes the 0.1 s load; 0.3 s of showing is
    // short of 0.5 s, and 0.3 s more makes 0.6 s, past the end. The last 0.2 s again covers a
    // load.
    world.stepSeconds(0.2);
    ASSERT_TRUE(AdsManager::instance->_rewardedAd);
    AdsManager::instance->ShowRewardedVideo();
    EXPECT_TRUE(service.showingFullScreen());
    world.stepSeconds(0.3);
    EXPECT_EQ(stored("diamond"), 0);  // not watched to the end yet
    world.stepSeconds(0.3);
    EXPECT_FALSE(service.showingFullScreen());
    EXPECT_EQ(stored("diamond"), 1);
    EXPECT_EQ(stored("Bullets"), 500);
    EXPECT_EQ(stored("GiveDiamond"), 0);
    EXPECT_EQ(stored("GiveBullets"), 0);
    world.stepSeconds(0.2);
    EXPECT_TRUE(AdsManager::instance->_rewardedAd);  // the next one is loaded
    // The service is a local object, so the engine must let go of it before it is destroyed at the
    // end of the test.
    world.engine().removeSubsystem(&service);
}

TEST_F(EconomyTest, OnTheSimulatedServiceAnAdClosedEarlyPaysNothingAndLeavesTheFlags) {
    ads::SimulatedAdConfig config;
    config.headless = true;
    // The showing ends without a reward. Unlike a showing that fails, this leaves the flag at 1,
    // so a later reward can still pay it.
    config.close_early = true;
    config.load_latency_s = 0.05;
    config.show_duration_s = 0.4;
    ads::SimulatedAdService service(config);
    world.engine().addSubsystem(&service);
    makeController();
    world.stepSeconds(0.1);
    store("GiveDiamond", 1);
    AdsManager::instance->ShowRewardedVideo();
    // Well past the 0.4 s showing, so a late payment would have had time to appear.
    world.stepSeconds(1.0);
    EXPECT_FALSE(service.showingFullScreen());
    EXPECT_EQ(stored("diamond"), 0);
    EXPECT_EQ(stored("GiveDiamond"), 1);
    EXPECT_FALSE(TestWorld::logged("PlayerRewarded"));
    world.engine().removeSubsystem(&service);
}

}  // namespace

namespace {

// Settings that name no ad unit turn each kind off: nothing is asked of the
// service, each kind's failure is logged, and a watch button ends as one that
// found no advertisement (the menu's notice, no coins).
TEST_F(AdsManagerTest, WithNoAdUnitsInTheSettingsNothingIsRequestedAndWatchingFindsNoAd) {
    // A changed copy is installed before the controller is created, since the banner, rewarded and
    // interstitial requests go out at creation.
    Settings none = Settings::current();
    none.banner_unit = none.interstitial_unit = none.rewarded_unit = none.app_open_unit = "";
    Settings::install(none);  // the fixture puts its units back
    AdsManager& m = makeController();
    auto& appOpen = m.object().addComponent<AppOpen>();
    auto* wallet = &world.object("Shop").addComponent<DeductionMoney>();
    world.step();
    // The app open ad is requested only after initialisation completes, so without this its error
    // would be missing from the list below.
    ads.completeInits();
    world.step();

    EXPECT_TRUE(ads.bannersCreated.empty());
    EXPECT_EQ(ads.bannerLoads, 0);
    EXPECT_TRUE(ads.loads.empty());
    for (const char* e : {"Banner ad not loaded: no ad-unit identifier in the settings",
                          "Rewarded ad failed to load an ad with error : no ad-unit identifier in the settings",
                          "interstitial ad failed to load an ad with error : no ad-unit identifier in the settings",
                          "app open ad failed to load an ad with error : no ad-unit identifier in the settings"})
        EXPECT_TRUE(TestWorld::loggedError(e)) << e;
    EXPECT_FALSE(appOpen.holdsAd());

    m.CreateBannerView();
    m.ShowBanner();
    EXPECT_TRUE(ads.bannersCreated.empty());
    // The whole button path runs: the coin flag ends at 0, the score is unchanged and the menu
    // shows one notice.
    wallet->WatchAddforCoin();
    EXPECT_EQ(links.notices, 1);
    EXPECT_EQ(stored("score"), 0);
    EXPECT_EQ(stored("WatchaddCoin"), 0);
    EXPECT_TRUE(ads.shown.empty());
}

}  // namespace
