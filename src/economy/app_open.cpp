/*
 * Loads an app-open advertisement and shows it from a delayed routine. Starting the component
 * registers for app-state changes and initializes the service; the initialization report triggers
 * the first load, and a showing that closes or fails triggers the next. Service callbacks pass
 * through handoff_, which update drains. Showing is separate from loading: when a delay ends with
 * nothing showable, the attempt is logged and dropped.
 */
#include "economy/app_open.h"

#include "platform/app/settings.h"

#include <fmt/format.h>

namespace kestrel {

namespace {

ads::AdService* service() { return ads::AdService::current(); }

constexpr const char* kNoService = "No advertising service in this run.";

}  // namespace

AppOpen::AppOpen() : _adUnitId(Settings::current().app_open_unit) {}

// Relies on AdsManager::awake having already called destroy on a duplicate's object. A copy that
// returns early keeps handoff_ null and holds no token or handle.
void AppOpen::start() {
    // A copy on an AdsManager object that is destroying itself: the run's first
    // AppOpen already does all of this.
    if (object().destroying()) return;
    handoff_ = std::make_shared<economy::FrameThreadHandoff>();
    Ref<AppOpen> self(this);
    if (ads::AdService* s = service()) {
        // The token is kept because onDestroy needs it to remove this handler.
        stateToken_ = s->addAppStateHandler(handoff_->wrap(ads::AppStateHandler([self](ads::AppState state) {
            if (AppOpen* a = self.get()) a->OnAppStateChanged(state);
        })));
        s->initialize(handoff_->wrap(ads::InitCallback([self](const ads::InitializationStatus&) {
            if (AppOpen* a = self.get()) a->LoadAppOpenAd();
        })));
    } else {
        Log::error(kNoService);
    }
    // The timer runs from start, not from the load's arrival: an advertisement that takes 9 s to
    // load misses this attempt and waits for the next return to the foreground.
    startRoutine("ShowAppOpenAd", showAfter(8.5));
}

void AppOpen::update() {
    if (handoff_) handoff_->drain();
}

void AppOpen::onDestroy() {
    ads::AdService* s = service();
    if (!s) return;
    if (stateToken_) s->removeAppStateHandler(stateToken_);
    if (appOpenAd) s->destroy(appOpenAd);
    stateToken_ = {};
    appOpenAd = {};
}

Routine AppOpen::showAfter(double seconds) {
    co_await WaitSeconds{seconds};
    ShowAppOpenAd();
}

void AppOpen::LoadAppOpenAd() {
    ads::AdService* s = service();
    // The held one is given back before the request, so nothing can be shown until the new load
    // reports.
    if (appOpenAd) {
        if (s) s->destroy(appOpenAd);
        appOpenAd = {};
    }
    Log::info("Loading the app open ad.");
    // With both the identifier and the service absent, the message names the identifier.
    if (!s || !handoff_ || _adUnitId.empty()) {
        Log::error(std::string("app open ad failed to load an ad with error : ") +
                   (_adUnitId.empty() ? "no ad-unit identifier in the settings; app-open advertisements are off."
                                      : kNoService));
        return;
    }
    Ref<AppOpen> self(this);
    s->loadAppOpen(_adUnitId, ads::AdRequest{},
                   handoff_->wrap(ads::LoadCallback([self](std::optional<ads::AdHandle> ad,
                                                                    std::optional<ads::AdError> error) {
                       ads::AdService* svc = service();
                       AppOpen* a = self.get();
                       // Any of these ends the load with nothing stored; an advertisement that did
                       // arrive is destroyed, as no handle to it would remain.
                       if (!a || !ad || error || !svc) {
                           if (ad && svc) svc->destroy(*ad);
                           if (a)
                               Log::error("app open ad failed to load an ad with error : " +
                                          (error ? error->toString() : std::string("No advertisement was returned.")));
                           return;
                       }
                       // Two loads can overlap, since LoadAppOpenAd doesn't cancel one already
                       // requested; the later arrival replaces the earlier. The inequality keeps a
                       // repeated report of the same handle from destroying the advertisement
                       // about to be stored.
                       if (a->appOpenAd && a->appOpenAd != *ad) svc->destroy(a->appOpenAd);
                       auto info = svc->responseInfo(*ad);
                       Log::info("App open ad loaded with response : " + (info ? info->toString() : std::string()));
                       a->appOpenAd = *ad;
                       economy::FrameThreadHandoff* handoff = a->handoff_.get();

                       ads::FullScreenEvents events;
                       events.paid = handoff->wrap(std::function<void(const ads::AdValue&)>([](const ads::AdValue& v) {
                           Log::info(fmt::format("App open ad paid {} {}.", v.valueMicros, v.currencyCode));
                       }));
                       events.impressionRecorded = handoff->wrap(
                           std::function<void()>([] { Log::info("App open ad recorded an impression."); }));
                       events.clicked =
                           handoff->wrap(std::function<void()>([] { Log::info("App open ad was clicked."); }));
                       events.fullScreenOpened = handoff->wrap(
                           std::function<void()>([] { Log::info("App open ad full screen content opened."); }));
                       // Reloading waits for the close because LoadAppOpenAd destroys the held
                       // advertisement, which until then is the one on screen.
                       events.fullScreenClosed = handoff->wrap(std::function<void()>([self] {
                           Log::info("App open ad full screen content closed.");
                           if (AppOpen* x = self.get()) x->LoadAppOpenAd();
                       }));
                       events.fullScreenFailed =
                           handoff->wrap(std::function<void(const ads::AdError&)>([self](const ads::AdError& e) {
                               Log::error("App open ad failed to open full screen content with error : " +
                                          e.toString());
                               if (AppOpen* x = self.get()) x->LoadAppOpenAd();
                           }));
                       svc->setEvents(*ad, std::move(events));
                   })));
}

void AppOpen::ShowAppOpenAd() {
    ads::AdService* s = service();
    if (appOpenAd && s && s->canShow(appOpenAd)) {
        Log::info("Showing app open ad.");
        // The handle is kept through the showing, so holdsAd stays true until the reload clears
        // it.
        s->show(appOpenAd);
        return;
    }
    Log::error("App open ad is not ready yet.");
}

void AppOpen::OnAppStateChanged(ads::AppState state) {
    Log::info("App State changed to : " + std::string(ads::toString(state)));
    // Other states are logged but schedule nothing.
    if (state == ads::AppState::Foreground) startRoutine("ShowAppOpenAdOnForeground", showAfter(0.2));
}

}  // namespace kestrel
