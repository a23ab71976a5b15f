/*
 * Drives the simulated advertisement service through whole frames and checks what its callers
 * hear, and when. A request returns at once; its report is made on the service's worker thread,
 * queued, and delivered to the callback during a later step on the frame thread. AdsWorld joins
 * the service to a test world and logs each callback, so tests compare event lists in order. With
 * no ImGui context, or with headless set, a showing runs by itself on the clock; with a context,
 * ImGuiFrame wraps each step and the overlay answers the pointer. Nearly all timings are counted
 * in frames of 0.02 s.
 */
#include "platform/ads/simulated_ad_service.h"

#include "support/test_world.h"

#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>

using namespace kestrel;
using namespace kestrel::ads;
using kestrel::test::TestWorld;

namespace {

// Short delays that fall on whole frames of 0.02 s: a load takes 2 frames, start-up 1 and a full
// showing 5. The frame counts in the tests below rest on these numbers.
SimulatedAdConfig quick() {
    SimulatedAdConfig c;
    c.load_latency_s = 0.04;
    c.init_latency_s = 0.02;
    c.show_duration_s = 0.1;
    return c;
}

// A world with the service plugged into its frame. The service is declared last, after
// the world, so it goes first and leaves the engine's subsystem list.
struct AdsWorld {
    // The callback set here captures this object's address, so an AdsWorld must stay where it was
    // built and not be copied or moved.
    explicit AdsWorld(SimulatedAdConfig config = quick()) : ads(std::move(config)) {
        world.engine().addSubsystem(&ads);
        ads.onFullScreen = [this](bool on) { fullScreen.push_back(on); };
    }
    // The fixed frame time is what turns seconds into frame counts. ImGuiFrame::frame sets the
    // same 0.02 s as ImGui's own frame time.
    void step(int frames = 1) { world.step(frames, 0.02); }

    // Loads one advertisement of `format` and steps until its report; the handle or none.
    std::optional<AdHandle> load(AdFormat format, const std::string& unit = "unit-1") {
        // The callback writes to these locals by reference. That works because the loop below
        // keeps stepping inside this call until the report has come.
        std::optional<AdHandle> out;
        bool done = false;
        LoadCallback cb = [&](std::optional<AdHandle> ad, std::optional<AdError> error) {
            // Exactly one of the two must be set: a handle on success or an error on failure.
            // Callbacks elsewhere read the error without a test once they have seen no handle.
            EXPECT_NE(ad.has_value(), error.has_value());
            out = ad;
            lastError = error;
            done = true;
        };
        if (format == AdFormat::Rewarded) ads.loadRewarded(unit, {}, cb);
        else if (format == AdFormat::AppOpen) ads.loadAppOpen(unit, {}, cb);
        else ads.loadInterstitial(unit, {}, cb);
        // The limit of 200 frames is 4 s, far beyond the 0.04 s of quick(). A report that never
        // comes therefore ends in a failed expectation and not in an endless loop.
        for (int i = 0; i < 200 && !done; ++i) step();
        EXPECT_TRUE(done);
        return out;
    }

    // Attaches handlers that write what they hear into `events`.
    void record(AdHandle ad) {
        // Each handler adds one word, so a test can check the order and the number of events with
        // a single comparison. A test has to call this before the show, or the first events go
        // unrecorded.
        FullScreenEvents e;
        e.fullScreenOpened = [this] { events.push_back("opened"); };
        e.impressionRecorded = [this] { events.push_back("impression"); };
        e.paid = [this](const AdValue& v) {
            EXPECT_GT(v.valueMicros, 0);
            EXPECT_EQ(v.currencyCode, "USD");
            events.push_back("paid");
        };
        e.clicked = [this] { events.push_back("clicked"); };
        e.fullScreenClosed = [this] { events.push_back("closed"); };
        e.fullScreenFailed = [this](const AdError& err) { events.push_back("failed: " + err.message); };
        ads.setEvents(ad, std::move(e));
    }
    // Writes to both lists: events shows where the reward falls among the other events, and
    // rewards keeps its type and amount.
    RewardCallback rewardInto() {
        return [this](const Reward& r) {
            events.push_back("reward");
            rewards.push_back(r);
        };
    }

    TestWorld world;
    // What the service's callbacks record; declared before the service, so they outlive it
    // (its destructor releases a held game and reports that through onFullScreen).
    std::vector<bool> fullScreen;
    std::vector<std::string> events;
    std::vector<Reward> rewards;
    std::optional<AdError> lastError;
    SimulatedAdService ads;
};

using Strings = std::vector<std::string>;

// ---- loading ----

struct RateCase {
    // Also becomes the last part of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    double fill, failure;
    // Inclusive bounds on the filled loads. Equal bounds mean the outcome is certain; a range
    // leaves room for chance.
    int minFilled, maxFilled;  // out of 200 loads
};

class LoadRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(LoadRates, LoadsFillOrFailByTheConfiguredRates) {
    const RateCase& rc = GetParam();
    SimulatedAdConfig c = quick();
    c.fill_rate = rc.fill;
    c.failure_rate = rc.failure;
    c.failure_errors = {"Timeout.", "Server error."};
    // With no latency, all 200 reports are due on the next frame, so the single step after the
    // loop must deliver every one of them.
    c.load_latency_s = 0;
    AdsWorld w(c);
    int filled = 0, noFill = 0, failed = 0, reports = 0;
    for (int i = 0; i < 200; ++i)
        w.ads.loadInterstitial("unit", {}, [&](std::optional<AdHandle> ad, std::optional<AdError> err) {
            ++reports;
            if (ad) ++filled;
            else if (err->code == kErrorNoFill) ++noFill;
            else {
                // A failed load takes its message from the configured list, so both texts are
                // allowed here and anything else is an error.
                EXPECT_TRUE(err->message == "Timeout." || err->message == "Server error.") << err->message;
                ++failed;
            }
        });
    w.step();
    EXPECT_EQ(reports, 200);
    EXPECT_GE(filled, rc.minFilled);
    EXPECT_LE(filled, rc.maxFilled);
    if (rc.failure == 0) {
        EXPECT_EQ(failed, 0);
    }
    // This row also has a fill rate of 1, so a certain failure must win over a certain fill: 200
    // failed and none filled.
    if (rc.failure == 1) {
        EXPECT_EQ(failed, 200);
    }
    if (rc.fill == 1) {
        EXPECT_EQ(noFill, 0);
    }
}

// The ranges sit around the expected count. HalfFills expects 200 * 0.5 = 100 and allows 30 either
// way; QuarterFailsRestFill expects 200 * 0.75 = 150, again with 30 either way. Both margins are
// more than four standard deviations (about 7 and 6 loads), so an ordinary run of luck stays
// inside.
INSTANTIATE_TEST_SUITE_P(SimulatedAdService, LoadRates,
                         ::testing::Values(RateCase{"AlwaysFills", 1, 0, 200, 200},
                                           RateCase{"NeverFills", 0, 0, 0, 0},
                                           RateCase{"AlwaysFails", 1, 1, 0, 0},
                                           RateCase{"HalfFills", 0.5, 0, 70, 130},
                                           RateCase{"QuarterFailsRestFill", 1, 0.25, 120, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdService, ASeededRunRepeatsItsOutcomesAndAnotherSeedDiffers) {
    auto outcomes = [](uint64_t seed) {
        SimulatedAdConfig c = quick();
        c.fill_rate = 0.5;
        c.failure_rate = 0.2;
        c.load_latency_s = 0;
        c.seed = seed;
        AdsWorld w(c);
        std::string trace;
        for (int i = 0; i < 64; ++i)
            w.ads.loadRewarded("u", {}, [&](std::optional<AdHandle> ad, std::optional<AdError> err) {
                // One letter per load in delivery order: F for filled, n for no fill, x for
                // another failure. Comparing the strings compares all 64 outcomes and their order
                // at once.
                trace += ad ? 'F' : (err->code == kErrorNoFill ? 'n' : 'x');
            });
        w.step();
        return trace;
    };
    const std::string a = outcomes(7);
    EXPECT_EQ(a.size(), 64u);
    // Each call builds a new service, so equal traces mean that the seed alone decides the
    // outcomes, with nothing carried over from the earlier run.
    EXPECT_EQ(a, outcomes(7));
    EXPECT_NE(a, outcomes(8));
}

TEST(SimulatedAdService, ALoadReportsOnTheFirstFrameItsLatencyHasPassedAndNeverInsideTheRequest) {
    SimulatedAdConfig c = quick();
    c.load_latency_s = 0.1;
    AdsWorld w(c);
    w.step();  // unscaled now = 0.02
    // Stays -1 until the report comes, a value no frame can have.
    int64_t reportedFrame = -1;
    w.ads.loadRewarded("u", {}, [&](auto, auto) { reportedFrame = Time::frameCount(); });
    w.step(4);  // 0.10
    EXPECT_EQ(reportedFrame, -1);
    w.step();  // 0.12 = request + latency
    // Frame 1 ended at 0.02 s, where the load was requested, so it is due at 0.02 + 0.1 = 0.12 s.
    // Frames 2 to 5 reach 0.10 s and must stay silent; frame 6 reaches 0.12 s.
    EXPECT_EQ(reportedFrame, 6);

    c.load_latency_s = 0;
    AdsWorld z(c);
    bool reported = false;
    z.ads.loadInterstitial("u", {}, [&](auto, auto) { reported = true; });
    // Even with zero latency the callback must not run inside the request, so a caller can finish
    // storing its own state before it hears anything.
    EXPECT_FALSE(reported);
    z.step();
    EXPECT_TRUE(reported);
}

TEST(SimulatedAdService, ALoadedAdGivesItsResponseAsTextAndAFailureGivesItsErrorAsText) {
    AdsWorld w;
    auto ad = w.load(AdFormat::Rewarded, "rewarded-unit");
    ASSERT_TRUE(ad);
    auto info = w.ads.responseInfo(*ad);
    ASSERT_TRUE(info);
    EXPECT_NE(info->toString().find("rewarded-unit"), std::string::npos) << info->toString();
    EXPECT_NE(info->toString().find(info->responseId), std::string::npos);
    EXPECT_TRUE(w.ads.canShow(*ad));

    // An empty ad-unit id is a bad request, whatever the fill rate.
    EXPECT_FALSE(w.load(AdFormat::Interstitial, ""));
    ASSERT_TRUE(w.lastError);
    EXPECT_EQ(w.lastError->code, kErrorInvalidRequest);
    // Fixes the layout of the error text: the message, then the code and the domain in brackets.
    EXPECT_EQ(w.lastError->toString(), "Invalid ad unit id. (code 1, com.kestrel.ads)");
    // A handle that was never given out is answered with no value.
    EXPECT_FALSE(w.ads.responseInfo(AdHandle{9999}));
}

TEST(SimulatedAdService, WithNoNetworkEveryLoadFailsWithANetworkErrorAndLoadsAgainOnceItIsBack) {
    AdsWorld w;
    bool reachable = false;
    // The flag is captured by reference and flipped further down. The last load can succeed only
    // if the service asks again and does not keep its first answer.
    w.ads.networkReachable = [&reachable] { return reachable; };
    for (AdFormat f : {AdFormat::Rewarded, AdFormat::Interstitial, AdFormat::AppOpen}) {
        EXPECT_FALSE(w.load(f)) << toString(f);
        ASSERT_TRUE(w.lastError);
        EXPECT_EQ(w.lastError->code, kErrorNetwork);
        EXPECT_EQ(w.lastError->message, "Network error.");
    }
    reachable = true;
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    EXPECT_TRUE(w.ads.canShow(*ad));
}

TEST(SimulatedAdService, EachInitialiseGetsOneReadyReportAfterTheStartUpLatency) {
    SimulatedAdConfig c = quick();
    c.init_latency_s = 0.06;
    AdsWorld w(c);
    int first = 0, second = 0;
    w.ads.initialize([&](const InitializationStatus& s) {
        EXPECT_TRUE(s.ready);
        ++first;
    });
    // A second request made while start-up is still running gets a report of its own. Both are due
    // together on the third frame, at 3 * 0.02 = 0.06 s.
    w.ads.initialize([&](const InitializationStatus&) { ++second; });
    w.step(2);
    EXPECT_EQ(first + second, 0);
    w.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    int third = 0;
    w.ads.initialize([&](const InitializationStatus&) { ++third; });  // already up: the next frame
    w.step(5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 1);
}

// ---- showing ----

TEST(SimulatedAdService, ARewardedAdWatchedToTheEndReportsItsRewardOnceThenCloses) {
    SimulatedAdConfig c = quick();
    c.reward_type = "coins";
    c.reward_amount = 2.5;
    AdsWorld w(c);
    // A context left behind by another test would put the service in window mode, where the
    // overlay takes part in the showing, so this is checked first.
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);  // headless: it completes by itself
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    w.record(*ad);
    w.ads.showRewarded(*ad, w.rewardInto());
    EXPECT_TRUE(w.ads.showingFullScreen());
    EXPECT_FALSE(w.ads.canShow(*ad));
    EXPECT_EQ(w.fullScreen, std::vector<bool>{true});
    EXPECT_TRUE(w.events.empty());  // nothing inside the request

    w.step();
    EXPECT_EQ(w.events, (Strings{"opened", "impression", "paid"}));
    w.step(3);  // 0.08 of 0.1 s watched
    EXPECT_TRUE(w.rewards.empty());
    // The frame that reports the opening already counts as watched: 4 frames * 0.02 = 0.08 s,
    // which leaves 0.02 s. The fifth frame ends the showing.
    EXPECT_NEAR(w.ads.remainingSeconds(), 0.02, 1e-9);
    w.step();
    // The reward has to come before the close, since a game may treat the close as the end of the
    // matter and drop whatever follows.
    EXPECT_EQ(w.events, (Strings{"opened", "impression", "paid", "reward", "closed"}));
    ASSERT_EQ(w.rewards.size(), 1u);
    EXPECT_EQ(w.rewards[0].type, "coins");
    EXPECT_EQ(w.rewards[0].amount, 2.5);
    EXPECT_EQ(w.fullScreen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w.ads.showingFullScreen());

    // Twenty more frames, four times the length of the showing, would bring out a reward paid
    // twice.
    w.step(20);
    EXPECT_EQ(w.rewards.size(), 1u);
    // Shown once: a second show fails and still pays nothing.
    w.ads.showRewarded(*ad, w.rewardInto());
    w.step();
    EXPECT_EQ(w.events.back(), "failed: The ad has already been shown.");
    EXPECT_EQ(w.rewards.size(), 1u);
    EXPECT_FALSE(w.ads.showingFullScreen());
}

// The three ways to miss a reward are varied one at a time: the service's setting closes the ad
// early, a call closes it during the showing, or it runs to the end with the reward withheld.
struct EarlyCase {
    const char* name;
    bool closeEarly, rewardEarned, closeByHand;
};

class NoReward : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(NoReward, ARewardedAdNotWatchedToTheEndReportsNoRewardAtAll) {
    const EarlyCase& ec = GetParam();
    SimulatedAdConfig c = quick();
    c.close_early = ec.closeEarly;
    c.reward_earned = ec.rewardEarned;
    c.headless = true;
    AdsWorld w(c);
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    w.record(*ad);
    w.ads.showRewarded(*ad, w.rewardInto());
    w.step();
    // Closing comes after one frame, with 0.02 of 0.1 s watched, so the opening events have
    // already been heard and all three cases give the same list.
    if (ec.closeByHand) w.ads.closeShowingAd();
    // Ten frames are 0.2 s, twice the full showing, so every case is over by now and a late reward
    // would have appeared.
    w.step(10);
    EXPECT_TRUE(w.rewards.empty());
    EXPECT_EQ(w.events, (Strings{"opened", "impression", "paid", "closed"}));
    EXPECT_EQ(w.fullScreen, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(SimulatedAdService, NoReward,
                         ::testing::Values(EarlyCase{"ClosedEarlyBySettings", true, true, false},
                                           EarlyCase{"ClosedByThePlayer", false, true, true},
                                           EarlyCase{"WatchedButNotEarned", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdService, ClosingEarlyHappensHalfwayThroughTheShowing) {
    SimulatedAdConfig c = quick();
    c.close_early = true;
    // Half of 0.2 s is 0.1 s, or five frames: still showing after the fourth, gone after the
    // fifth.
    c.show_duration_s = 0.2;
    c.headless = true;
    AdsWorld w(c);
    auto ad = w.load(AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    w.ads.show(*ad);
    w.step(4);  // 0.08 s
    EXPECT_TRUE(w.ads.showingFullScreen());
    w.step();  // 0.1 s
    EXPECT_FALSE(w.ads.showingFullScreen());
}

TEST(SimulatedAdService, AShowWhileAnotherAdShowsFailsAndLeavesTheSecondAdShowable) {
    AdsWorld w;
    auto first = w.load(AdFormat::Interstitial);
    auto second = w.load(AdFormat::AppOpen);
    ASSERT_TRUE(first && second);
    // Handlers are attached to the second ad alone, so the one expected event is its refusal and
    // nothing from the first ad mixes in.
    w.record(*second);
    w.ads.show(*first);
    w.ads.show(*second);
    w.step();
    EXPECT_EQ(w.events, Strings{"failed: Another full-screen ad is showing."});
    EXPECT_EQ(w.ads.showingAd(), first);
    // A refused show does not use the ad up, unlike a completed one, so the caller may show it
    // again later.
    EXPECT_TRUE(w.ads.canShow(*second));
}

TEST(SimulatedAdService, ADestroyedAdIsForgottenAndItsStaleHandleIsHarmless) {
    AdsWorld w;
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    w.record(*ad);
    w.ads.showRewarded(*ad, w.rewardInto());
    w.step();
    const size_t heard = w.events.size();
    w.ads.destroy(*ad);  // while it shows: it goes away and says nothing more
    EXPECT_FALSE(w.ads.showingFullScreen());
    // Destroying a showing ad still lets the game go: onFullScreen reports false at once, though
    // the ad's own handlers hear no close.
    EXPECT_EQ(w.fullScreen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(w.ads.canShow(*ad));
    EXPECT_FALSE(w.ads.responseInfo(*ad));
    // Each of these calls uses the dead handle. None may reach the old callbacks, start a showing
    // or add an event, and the 20 frames after them leave time for a delayed one.
    w.ads.showRewarded(*ad, w.rewardInto());
    w.ads.show(*ad);
    w.ads.setEvents(*ad, {});
    w.ads.destroy(*ad);
    w.step(20);
    EXPECT_EQ(w.events.size(), heard);
    EXPECT_TRUE(w.rewards.empty());
    EXPECT_FALSE(w.ads.showingFullScreen());
}

TEST(SimulatedAdService, TheRewardHandlerMayDestroyTheAdAndLoadTheNextOne) {
    AdsWorld w;
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    std::optional<AdHandle> next;
    int rewards = 0;
    w.ads.showRewarded(*ad, [&](const Reward&) {
        ++rewards;
        // The ad is destroyed from inside its own reward callback, so the service must cope with
        // its record going away while it is still finishing that showing.
        w.ads.destroy(*ad);
        w.ads.loadRewarded("unit-1", {}, [&](std::optional<AdHandle> h, auto) { next = h; });
    });
    // The showing ends on the fifth frame and the new load needs two more, so ten frames cover
    // both.
    w.step(10);
    EXPECT_EQ(rewards, 1);
    ASSERT_TRUE(next);
    // The new ad must not take over the old number, or a stale handle kept by a caller would reach
    // the wrong ad.
    EXPECT_NE(*next, *ad);
    EXPECT_TRUE(w.ads.canShow(*next));
}

TEST(SimulatedAdService, TheBannerShowsOnceLoadedAndGoesWhenDestroyed) {
    SimulatedAdConfig c = quick();
    AdsWorld w(c);
    BannerHandle b = w.ads.createBanner("banner-unit", AdSize::standardBanner(), AdPosition::Top);
    EXPECT_TRUE(b);
    w.step(5);
    EXPECT_FALSE(w.ads.bannerVisible(b));  // created, not loaded
    w.ads.loadBanner(b, {});
    // Two frames cover the 0.04 s load. The five frames before it show that time alone does not
    // bring up a banner for which no load was requested.
    w.step(2);
    EXPECT_TRUE(w.ads.bannerVisible(b));
    w.ads.destroyBanner(b);
    EXPECT_FALSE(w.ads.bannerVisible(b));
    w.ads.loadBanner(b, {});  // stale: nothing
    w.step(5);
    EXPECT_FALSE(w.ads.bannerVisible(b));

    // A banner whose load finds no fill stays hidden, and five frames are more than enough for the
    // answer to arrive.
    c.fill_rate = 0;
    AdsWorld empty(c);
    BannerHandle e = empty.ads.createBanner("banner-unit", AdSize::standardBanner(), AdPosition::Top);
    empty.ads.loadBanner(e, {});
    empty.step(5);
    EXPECT_FALSE(empty.ads.bannerVisible(e));
}

// ---- application state ----

TEST(SimulatedAdService, TheStateNotifierReportsChangesOnTheNextFrameToEveryRegisteredHandler) {
    AdsWorld w;
    std::vector<AppState> a, b;
    AppStateToken ta = w.ads.addAppStateHandler([&](AppState s) { a.push_back(s); });
    AppStateToken tb = w.ads.addAppStateHandler([&](AppState s) { b.push_back(s); });
    w.ads.notifyAppState(AppState::Background);
    w.ads.notifyAppState(AppState::Background);  // minimised after losing focus: no change
    EXPECT_TRUE(a.empty());
    w.step();
    // Two equal notices give one entry: the service compares each state with the last one and
    // passes on the changes.
    EXPECT_EQ(a, std::vector<AppState>{AppState::Background});
    w.ads.removeAppStateHandler(tb);
    w.ads.notifyAppState(AppState::Foreground);
    w.step();
    EXPECT_EQ(a, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
    EXPECT_EQ(b, std::vector<AppState>{AppState::Background});
    EXPECT_EQ(toString(AppState::Background), "Background");
    EXPECT_EQ(toString(AppState::Foreground), "Foreground");

    // A handler that unregisters the other one during a delivery: the other hears nothing.
    std::vector<AppState> c;
    // Declared ahead of its value because the first handler captures it by reference; the token is
    // filled in when the second handler is registered, before any delivery.
    AppStateToken tc{};
    w.ads.removeAppStateHandler(ta);
    w.ads.addAppStateHandler([&](AppState) { w.ads.removeAppStateHandler(tc); });
    tc = w.ads.addAppStateHandler([&](AppState s) { c.push_back(s); });
    // The last state was Foreground, so this counts as a change and a delivery does take place.
    // Without one, the empty list below would prove nothing.
    w.ads.notifyAppState(AppState::Background);
    w.step();
    EXPECT_TRUE(c.empty());
    w.ads.removeAppStateHandler(AppStateToken{12345});  // unknown: harmless
}

TEST(SimulatedAdService, TheCountdownStandsStillWhileTheApplicationIsInTheBackground) {
    AdsWorld w;
    auto ad = w.load(AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    w.ads.show(*ad);
    w.step(2);
    w.ads.notifyAppState(AppState::Background);
    w.step(20);
    EXPECT_TRUE(w.ads.showingFullScreen());
    // Two frames were watched before the switch, so 0.1 - 0.04 = 0.06 s is left. The 20 background
    // frames add up to 0.4 s and would have ended the showing had they counted.
    EXPECT_NEAR(w.ads.remainingSeconds(), 0.06, 1e-9);
    w.ads.notifyAppState(AppState::Foreground);
    // The remaining 0.06 s is exactly three frames.
    w.step(3);
    EXPECT_FALSE(w.ads.showingFullScreen());
}

// ---- threads ----

TEST(SimulatedAdService, ReportsAreMadeOnTheWorkerAndDeliveredOnlyOnTheFrameThread) {
    SimulatedAdConfig c = quick();
    c.load_latency_s = 0;
    c.show_duration_s = 0.02;
    AdsWorld w(c);
    const std::thread::id frameThread = std::this_thread::get_id();
    // If the worker were the frame thread, every thread check below would pass without testing
    // anything.
    ASSERT_NE(w.ads.workerThread(), frameThread);

    // Plain, unguarded state written by every callback and read here between frames:
    // a callback run on the worker would race with these reads (ThreadSanitizer
    // reports it) and would fail the thread check.
    int calls = 0;
    std::vector<std::thread::id> seen;
    auto note = [&] {
        ++calls;
        seen.push_back(std::this_thread::get_id());
    };
    w.ads.addAppStateHandler([&](AppState) { note(); });
    for (int round = 0; round < 40; ++round) {
        w.ads.initialize([&](const InitializationStatus&) { note(); });
        w.ads.loadRewarded("u", {}, [&](std::optional<AdHandle> ad, auto) {
            note();
            if (!ad) return;
            FullScreenEvents e;
            e.fullScreenOpened = note;
            e.fullScreenClosed = note;
            e.paid = [&](const AdValue&) { note(); };
            w.ads.setEvents(*ad, e);
            w.ads.showRewarded(*ad, [&](const Reward&) { note(); });
        });
        // Alternating by round makes each notice a real change, starting with Background in round
        // 0, so the state handler has something to report every time.
        w.ads.notifyAppState(round % 2 ? AppState::Foreground : AppState::Background);
        const int before = calls;
        w.step();
        EXPECT_GE(calls, before);  // read between frames while the worker may be busy
        w.step(2);
    }
    // Ten frames with no new requests let reports still on their way arrive before the totals are
    // read.
    w.step(10);
    EXPECT_EQ(w.ads.reports().lastPosterThread(), w.ads.workerThread());
    // Asks for at least 240 calls over the 40 rounds, so the thread check that follows runs over a
    // long list and not an almost empty one.
    EXPECT_GE(calls, 40 * 6);
    for (auto id : seen) ASSERT_EQ(id, frameThread);
}

// ---- the window ----

// An ImGui context with a built font atlas, stepped as the renderer would:
// NewFrame before the engine frame, Render after it.
struct ImGuiFrame {
    ImGuiFrame() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        // Keeps ImGui from reading or writing a settings file, which could carry window state from
        // one run to the next.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect: asking for the pixels builds the font atlas, which must
        // exist before NewFrame. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ImGuiFrame() { ImGui::DestroyContext(); }

    // One frame with the pointer at (x, y), pressed or not; returns the vertices drawn.
    int frame(AdsWorld& w, float x = -1, float y = -1, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 0.02f;
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        w.step();
        ImGui::Render();
        return ImGui::GetDrawData()->TotalVtxCount;
    }
    // Press and release need a frame each, because ImGui notices a click by comparing the button
    // between frames. A click therefore also moves the clock on by 0.04 s.
    void click(AdsWorld& w, float x, float y) {
        frame(w, x, y, true);
        frame(w, x, y, false);
    }
};

TEST(SimulatedAdService, InTheWindowTheOverlayWaitsForThePlayerAndItsCloseButtonEndsItWithoutReward) {
    SimulatedAdConfig c = quick();
    c.show_duration_s = 1.0;
    c.close_early = true;  // a headless setting: the player decides in the window
    AdsWorld w(c);
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    w.record(*ad);
    // Created after the load, because load() steps the world without NewFrame and an ImGui draw
    // needs one once a context exists. Being declared after the world, it is also destroyed before
    // it.
    ImGuiFrame gui;
    EXPECT_EQ(gui.frame(w), 0);  // nothing shows yet
    w.ads.showRewarded(*ad, w.rewardInto());
    EXPECT_GT(gui.frame(w), 0);
    // With the frame before the loop this makes 31 frames, or 0.62 of 1.0 s. Were close_early
    // obeyed here, the ad would have gone at 0.5 s.
    for (int i = 0; i < 30; ++i) gui.frame(w);  // past halfway: still showing
    EXPECT_TRUE(w.ads.showingFullScreen());
    // The overlay takes the pointer: a tap on it reaches no game widget beneath.
    EXPECT_TRUE(Input::pointerBlocked());
    Input::touchDown(5, {400, 300});
    Input::touchUp(5, {400, 300});
    EXPECT_TRUE(Input::takeUiPointerEvents().empty());

    const OverlayLayout l = OverlayLayout::forDisplay(800, 600);
    gui.click(w, l.screen.w * 0.5f, l.screen.h * 0.5f);  // on the advertisement itself
    EXPECT_TRUE(w.ads.showingFullScreen());
    // Both clicks together take four frames, so the close comes at about 0.70 s. The time has not
    // run out, and the button alone ends the showing.
    gui.click(w, l.closeButton.x + l.closeButton.w * 0.5f, l.closeButton.y + l.closeButton.h * 0.5f);
    EXPECT_FALSE(w.ads.showingFullScreen());
    // Sixty frames are 1.2 s, longer than the whole showing, so a reward still counting down in
    // the background would turn up in the list.
    for (int i = 0; i < 60; ++i) gui.frame(w);
    EXPECT_EQ(w.events, (Strings{"opened", "impression", "paid", "clicked", "closed"}));
    EXPECT_TRUE(w.rewards.empty());
    EXPECT_EQ(gui.frame(w), 0);
    EXPECT_FALSE(Input::pointerBlocked());
    Input::touchDown(5, {400, 300});
    EXPECT_EQ(Input::takeUiPointerEvents().size(), 1u);
    // Input's state is shared by all tests in the process and finger 5 is still down, so it is
    // cleared here.
    Input::reset();
}

// A finger works the overlay as the mouse does (an input script's touches reach it): a tap on
// the advertisement counts one click, also when SDL's mouse click for the same finger follows
// a frame later, and a tap on its close button ends it.
TEST(SimulatedAdService, InTheWindowAFingerClicksTheOverlayOnceAndClosesIt) {
    SimulatedAdConfig c = quick();
    c.show_duration_s = 1.0;
    AdsWorld w(c);
    auto ad = w.load(AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    w.record(*ad);
    ImGuiFrame gui;
    w.ads.show(*ad);
    gui.frame(w);
    ASSERT_TRUE(w.ads.showingFullScreen());
    const OverlayLayout l = OverlayLayout::forDisplay(800, 600);
    // Touches count y up from the bottom; the overlay's rectangles y down from the top.
    auto tap = [&](int finger, float x, float y, bool mouseToo) {
        Input::beginFrame();
        // The flip shows on the close button and not in the middle: y = 300 gives 600 - 300 = 300
        // either way, while a button near the top would be missed without it.
        Input::touchDown(finger, {x, 600 - y});
        gui.frame(w);
        Input::endFrame();
        Input::beginFrame();
        Input::touchUp(finger, {x, 600 - y});
        // With mouseToo, the same spot gets a finger tap and then a full mouse press and release
        // over the next two frames. Both describe one touch, and the ad must count one click.
        if (mouseToo) gui.click(w, x, y);
        else gui.frame(w);
        Input::endFrame();
    };
    tap(101, 400, 300, true);  // on the advertisement
    // Leaves time for a second click report to arrive before the count is taken.
    for (int i = 0; i < 5; ++i) gui.frame(w);
    EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "clicked"), 1);
    EXPECT_TRUE(w.ads.showingFullScreen());
    // About a dozen frames have passed by the end of this tap, well short of the 1.0 s showing, so
    // the ad ends because of the finger and not the clock.
    tap(102, l.closeButton.x + l.closeButton.w * 0.5f, l.closeButton.y + l.closeButton.h * 0.5f, false);
    EXPECT_FALSE(w.ads.showingFullScreen());
    Input::reset();
}

TEST(SimulatedAdService, InTheWindowAnAdWatchedToTheEndPaysAndTheBannerSitsCentredAtTheTop) {
    AdsWorld w;
    auto ad = w.load(AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    ImGuiFrame gui;
    BannerHandle b = w.ads.createBanner("b", AdSize::standardBanner(), AdPosition::Top);
    w.ads.loadBanner(b, {});
    for (int i = 0; i < 5; ++i) gui.frame(w);
    ASSERT_TRUE(w.ads.bannerVisible(b));
    gui.frame(w);
    // Read after Render and before the next NewFrame, while the list still holds the last frame's
    // vertices.
    const ImDrawList* fg = ImGui::GetForegroundDrawList();
    ASSERT_GT(fg->VtxBuffer.Size, 0);
    // The starting values are extremes that the first vertex replaces, so the loop ends with the
    // tightest bounds of what was drawn.
    float maxY = 0, minX = 1e9f, maxX = 0;
    for (const ImDrawVert& v : fg->VtxBuffer) {
        maxY = std::max(maxY, v.pos.y);
        minX = std::min(minX, v.pos.x);
        maxX = std::max(maxX, v.pos.x);
    }
    EXPECT_LE(maxY, 51.0f);  // everything drawn lies in the top 50 points (plus its antialiased edge)
    // Only the 320-point banner, centred: the screens' corner buttons stay uncovered.
    EXPECT_GE(minX, 239.0f);
    // On the 800-point display a centred banner starts at (800 - 320) / 2 = 240 and ends at 560.
    // One point of slack on each side gives 239 and 561.
    EXPECT_LE(maxX, 561.0f);

    w.ads.showRewarded(*ad, w.rewardInto());
    // Six frames are 0.12 s, just past the 0.1 s showing, and no click is made: time alone must
    // bring the reward in the window too.
    for (int i = 0; i < 6; ++i) gui.frame(w);
    EXPECT_EQ(w.rewards.size(), 1u);
    EXPECT_FALSE(w.ads.showingFullScreen());
}

TEST(SimulatedAdService, TheCurrentServiceIsTheNewestAliveWhicheverGoesFirst) {
    // Holds as long as the services of earlier tests have withdrawn themselves on destruction. The
    // current service is shared by the whole process.
    EXPECT_EQ(AdService::current(), nullptr);
    auto a = std::make_unique<SimulatedAdService>();
    auto b = std::make_unique<SimulatedAdService>();
    EXPECT_EQ(AdService::current(), b.get());
    a.reset();  // the older one goes first: the newer stays current
    EXPECT_EQ(AdService::current(), b.get());
    b.reset();
    EXPECT_EQ(AdService::current(), nullptr);
}

// ---- settings ----

TEST(SimulatedAdConfig, ReadsItsSettingsAndNamesEachBadOneKeepingItsDefault) {
    std::vector<std::string> errors;
    auto c = SimulatedAdConfig::fromJson(nlohmann::json::parse(R"({
        "fill_rate": 0.8, "failure_rate": 0.1, "failure_errors": ["Timeout."], "load_latency_s": 1.5,
        "show_duration_s": 15, "close_early": true, "reward_earned": false, "seed": 42, "reward_type": "coins"
    })"), "settings.json: ads", errors);
    // An unknown key is an error too, so an empty list also shows that all nine names are
    // recognised.
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(c.fill_rate, 0.8);
    EXPECT_EQ(c.failure_rate, 0.1);
    EXPECT_EQ(c.failure_errors, Strings{"Timeout."});
    EXPECT_EQ(c.load_latency_s, 1.5);
    EXPECT_EQ(c.show_duration_s, 15);
    EXPECT_TRUE(c.close_early);
    EXPECT_FALSE(c.reward_earned);
    EXPECT_EQ(c.seed, 42u);
    EXPECT_EQ(c.reward_type, "coins");

    struct Bad {
        // Each row holds one faulty setting and the beginning of its message, which names the
        // file, the section and the key.
        const char* json;
        const char* error;
    };
    const SimulatedAdConfig d;
    for (const Bad& bad : {
             Bad{R"({"fill_rate": 1.5})", "settings.json: ads.fill_rate: expected a number from 0 to 1, got 1.5"},
             Bad{R"({"failure_rate": "often"})", "settings.json: ads.failure_rate: expected a number from 0 to 1"},
             Bad{R"({"load_latency_s": -1})", "settings.json: ads.load_latency_s: expected a number from 0 to 3600"},
             Bad{R"({"show_duration_s": 0})", "settings.json: ads.show_duration_s: expected a number above 0"},
             Bad{R"({"close_early": 1})", "settings.json: ads.close_early: expected true or false, got 1"},
             Bad{R"({"failure_errors": []})", "settings.json: ads.failure_errors: expected a list of one or more"},
             Bad{R"({"failure_errors": ["", 3]})", "settings.json: ads.failure_errors: expected a list"},
             Bad{R"({"seed": -4})", "settings.json: ads.seed: expected a whole number"},
             Bad{R"({"fil_rate": 0.5})", "settings.json: ads.fil_rate: unknown setting"},
             Bad{R"([1, 2])", "settings.json: ads: expected an object, got array"},
         }) {
        errors.clear();
        auto r = SimulatedAdConfig::fromJson(nlohmann::json::parse(bad.json), "settings.json: ads", errors);
        ASSERT_EQ(errors.size(), 1u) << bad.json;
        // rfind with position 0 can match only at the start, so this tests for a prefix. Some
        // messages go on after the expected text, for example with the value found.
        EXPECT_EQ(errors[0].rfind(bad.error, 0), 0u) << errors[0];
        // A rejected value must leave the default in place. These three fields are compared for
        // every row, including those where the faulty setting is a different one.
        EXPECT_EQ(r.fill_rate, d.fill_rate);
        EXPECT_EQ(r.failure_errors, d.failure_errors);
        EXPECT_EQ(r.show_duration_s, d.show_duration_s);
    }
}

TEST(SimulatedAdConfig, OutOfRangeValuesGivenInCodeAreClampedSoTheServiceStillWorks) {
    SimulatedAdConfig c;
    // NaN fails every ordered comparison, so a plain clamp by less-than and greater-than can let
    // it through. Here it must come out as 1.
    c.fill_rate = std::numeric_limits<double>::quiet_NaN();
    c.failure_rate = 7;
    c.load_latency_s = -3;
    c.show_duration_s = -1;
    c.failure_errors = {""};
    SimulatedAdService s(c);
    EXPECT_EQ(s.config().fill_rate, 1.0);
    EXPECT_EQ(s.config().failure_rate, 1.0);
    EXPECT_EQ(s.config().load_latency_s, 0.0);
    // The showing time must end up above zero and not merely at zero, which matches the rule for
    // values read from JSON.
    EXPECT_GT(s.config().show_duration_s, 0.0);
    // An empty message is dropped, and as that leaves the list with nothing to pick from, a
    // standard text takes its place.
    EXPECT_EQ(s.config().failure_errors, Strings{"Internal error."});
}

}  // namespace
