/*
 * Checks the component that shows an app open ad some time after start and again when the app
 * returns to the foreground. Starting registers a state handler, initialises the service and
 * begins a timer; the first load waits until initialisation completes. The tests move world time
 * to just before and just after each delay and read what the fake service recorded. A showing that
 * closes or fails leads to a new load, while a failed load does not.
 */
#include "economy_fixture.h"

#include <thread>

using namespace kestrel;
using namespace kestrel::test;
using ads::AdFormat;
using ads::AppState;

namespace {

class AppOpenTest : public EconomyTest {
protected:
    // An AppOpen started, its service initialised and its first advertisement filled.
    ads::AdHandle startedWithAd() {
        // The component is only added here; its start runs in the step below, and before that
        // there is no initialisation to complete.
        appOpen = &world.object("AdsManager").addComponent<AppOpen>();
        world.step();  // start: handler, initialise, 8.5 s timer
        ads.completeInits();
        return ads.fill(AdFormat::AppOpen);
    }

    FakeAdService ads;
    AppOpen* appOpen = nullptr;
};

TEST_F(AppOpenTest, StartRegistersForStateChangesAndLoadsOnceTheServiceIsReady) {
    appOpen = &world.object("AdsManager").addComponent<AppOpen>();
    world.step();
    EXPECT_EQ(ads.stateHandlers.size(), 1u);
    ASSERT_EQ(ads.inits.size(), 1u);
    EXPECT_EQ(ads.loadCount(AdFormat::AppOpen), 0);
    ads.completeInits();
    ASSERT_EQ(ads.loadCount(AdFormat::AppOpen), 1);
    EXPECT_EQ(ads.latest(AdFormat::AppOpen).unit, Settings::current().app_open_unit);
    EXPECT_TRUE(TestWorld::logged("Loading the app open ad."));
    ads.fill(AdFormat::AppOpen);
    EXPECT_TRUE(appOpen->holdsAd());
    EXPECT_TRUE(TestWorld::logged(
        "App open ad loaded with response : Response ID: resp-101, Adapter: FakeAdapter, Ad unit: unit, Latency: 5 ms"));
}

TEST_F(AppOpenTest, TheFirstAdShowsAfterEightAndAHalfSecondsOfScaledTime) {
    ads::AdHandle ad = startedWithAd();
    // The timer counts 8.4 s, then 2 s at scale 0 that add nothing, then 0.12 s: 8.52 s in all,
    // just past 8.5 s.
    world.stepSeconds(8.4);
    EXPECT_TRUE(ads.shown.empty());
    Time::setTimeScale(0);  // a paused game does not count
    world.stepSeconds(2);
    EXPECT_TRUE(ads.shown.empty());
    Time::setTimeScale(1);
    world.stepSeconds(0.12);
    EXPECT_EQ(ads.shown, (std::vector<uint64_t>{ad.id}));
    EXPECT_TRUE(TestWorld::logged("Showing app open ad."));
}

TEST_F(AppOpenTest, ReturningToTheForegroundShowsTheAdTwoTenthsOfASecondLater) {
    ads::AdHandle ad = startedWithAd();
    Log::clearEntries();
    ads.setState(AppState::Background);
    ads.setState(AppState::Foreground);
    EXPECT_EQ(TestWorld::logTexts(),
              (std::vector<std::string>{"App State changed to : Background", "App State changed to : Foreground"}));
    // 0.18 s falls short of the 0.2 s delay and 0.04 s more makes 0.22 s. The total stays far
    // below 8.5 s, so the start timer cannot be what shows the ad.
    world.stepSeconds(0.18);
    EXPECT_TRUE(ads.shown.empty());
    world.stepSeconds(0.04);
    EXPECT_EQ(ads.shown, (std::vector<uint64_t>{ad.id}));
}

TEST_F(AppOpenTest, WithNothingLoadedTheForegroundOnlyLogsNotReady) {
    appOpen = &world.object("AdsManager").addComponent<AppOpen>();
    // Initialisation is left incomplete, so no load has been requested when the foreground report
    // arrives.
    world.step();
    ads.setState(AppState::Foreground);
    world.stepSeconds(0.3);
    EXPECT_TRUE(TestWorld::loggedError("App open ad is not ready yet."));
    EXPECT_TRUE(ads.shown.empty());
}

TEST_F(AppOpenTest, EveryFullScreenEventIsLoggedAndAClosedOrFailedShowingLoadsANewAd) {
    ads::AdHandle ad = startedWithAd();
    Log::clearEntries();
    ads::FullScreenEvents& e = ads.events.at(ad.id);
    e.fullScreenOpened();
    e.impressionRecorded();
    e.paid({1250, "USD"});
    e.clicked();
    // Of the five events only the close has an effect beyond its log line: the ad is given back,
    // the handle is emptied and a second load is requested.
    e.fullScreenClosed();
    EXPECT_EQ(TestWorld::logTexts(),
              (std::vector<std::string>{"App open ad full screen content opened.", "App open ad recorded an impression.",
                                        "App open ad paid 1250 USD.", "App open ad was clicked.",
                                        "App open ad full screen content closed.", "Loading the app open ad."}));
    EXPECT_EQ(ads.loadCount(AdFormat::AppOpen), 2);
    EXPECT_EQ(ads.destroyed, (std::vector<uint64_t>{ad.id}));
    EXPECT_FALSE(appOpen->holdsAd());

    ads::AdHandle next = ads.fill(AdFormat::AppOpen);
    ads.events.at(next.id).fullScreenFailed({ads::kErrorAlreadyShown, "fake", "Ad was already shown."});
    EXPECT_TRUE(TestWorld::loggedError(
        "App open ad failed to open full screen content with error : Ad was already shown. (code 4, fake)"));
    EXPECT_EQ(ads.loadCount(AdFormat::AppOpen), 3);
}

TEST_F(AppOpenTest, AFailedLoadIsAnErrorAndIsNotRetried) {
    appOpen = &world.object("AdsManager").addComponent<AppOpen>();
    world.step();
    ads.completeInits();
    ads.fail(AdFormat::AppOpen, "No fill.");
    EXPECT_TRUE(TestWorld::loggedError("app open ad failed to load an ad with error : No fill. (code 3, fake)"));
    world.stepSeconds(1);
    EXPECT_EQ(ads.loadCount(AdFormat::AppOpen), 1);
}

TEST_F(AppOpenTest, DestroyingTheComponentUnregistersAndLaterReportsTouchNothing) {
    startedWithAd();
    ads::LoadCallback late;
    // A second load is requested and left unanswered, so its callback is still outstanding when
    // the component is destroyed.
    appOpen->LoadAppOpenAd();
    late = ads.latest(AdFormat::AppOpen).callback;
    destroy(&appOpen->object());
    world.step();
    EXPECT_TRUE(ads.stateHandlers.empty());
    late(ads::AdHandle{555}, std::nullopt);  // the ad nobody will show is given back
    // Without an owner the ad must go back to the service, or it would stay allocated with nothing
    // left to release it.
    EXPECT_EQ(ads.destroyed.back(), 555u);
    std::thread([&] { late(ads::AdHandle{556}, std::nullopt); }).join();  // dropped: no queue left
}

TEST_F(AppOpenTest, TheCopyOnAControllerObjectThatDestroysItselfStartsNothing) {
    SceneObject& first = world.object("AdsManager");
    first.addComponent<AdsManager>();
    first.addComponent<AppOpen>();
    world.step();
    SceneObject& copy = world.object("AdsManager");
    // The copy's AppOpen joins an object that is already being destroyed, so it must neither
    // register a second state handler nor initialise the service again.
    copy.addComponent<AdsManager>();  // destroys its object at once
    copy.addComponent<AppOpen>();
    world.step();
    world.step();
    EXPECT_EQ(ads.stateHandlers.size(), 1u);
    EXPECT_EQ(ads.inits.size(), 2u);  // the controller's and the first AppOpen's
}

}  // namespace
