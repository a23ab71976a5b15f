#include "economy/ads_manager.h"

#include "economy/economy_platform.h"
#include "economy/reward_payment.h"
#include "platform/app/settings.h"

#include <fmt/format.h>

#include <utility>

namespace kestrel {

namespace {

constexpr const char* kNoService = "No advertising service in this run.";
// The settings name no identifier for the kind: it is off, and the service is not asked.
constexpr const char* kNoUnit = "no ad-unit identifier in the settings; this kind of advertisement is off.";

ads::AdService* service() { return ads::AdService::current(); }

std::string responseText(ads::AdService& s, ads::AdHandle ad) {
    auto info = s.responseInfo(ad);
    return info ? info->toString() : std::string();
}

std::string errorText(const std::optional<ads::AdError>& error) {
    return error ? error->toString() : std::string("No advertisement was returned.");
}

}  // namespace

AdsManager::AdsManager()
    : _adUnitId(Settings::current().banner_unit),
      _adUnitIdInterstitial(Settings::current().interstitial_unit),
      _adUnitIdReward(Settings::current().rewarded_unit) {}

// A copy (a spawned template) carries the identifiers only: handles and the
// report queue belong to the controller that made them.
AdsManager::AdsManager(const AdsManager& other)
    : Component(other),
      _adUnitId(other._adUnitId),
      _adUnitIdInterstitial(other._adUnitIdInterstitial),
      _adUnitIdReward(other._adUnitIdReward) {}

void AdsManager::awake() {
    if (instance && instance.get() != this) {
        // The controller of an earlier scene lives on; this copy starts nothing.
        destroy(&object());
        return;
    }
    instance = this;
    object().keepAcrossLoads();
    handoff_ = std::make_shared<economy::FrameThreadHandoff>();

    ads::AdService* s = service();
    if (!s) Log::error(kNoService);
    if (s) {
        s->initialize(handoff_->wrap(ads::InitCallback([](const ads::InitializationStatus&) {})));
        if (!_adUnitId.empty())
            _bannerView = s->createBanner(_adUnitId, ads::AdSize::standardBanner(), ads::AdPosition::Top);
    }
    ads::AdRequest request;
    Log::info("Loading banner ad.");
    if (_adUnitId.empty()) Log::error(std::string("Banner ad not loaded: ") + kNoUnit);
    if (s && _bannerView) s->loadBanner(_bannerView, request);

    LoadRewardedAd();
    LoadLoadInterstitialAd();
}

void AdsManager::update() {
    if (handoff_) handoff_->drain();
    if ((rewardedWaitsForNetwork_ || interstitialWaitsForNetwork_) && EconomyPlatform::get().networkReachable()) {
        if (std::exchange(rewardedWaitsForNetwork_, false)) LoadRewardedAd();
        if (std::exchange(interstitialWaitsForNetwork_, false)) LoadLoadInterstitialAd();
    }
}

void AdsManager::onDestroy() {
    // Only the controller holds anything; the copy that destroyed itself has no handles.
    ads::AdService* s = service();
    if (!s) return;
    if (_bannerView) s->destroyBanner(_bannerView);
    if (_rewardedAd) s->destroy(_rewardedAd);
    if (_interstitialAd) s->destroy(_interstitialAd);
    _bannerView = {};
    _rewardedAd = {};
    _interstitialAd = {};
}

void AdsManager::LoadRewardedAd() {
    ads::AdService* s = service();
    if (_rewardedAd) {
        if (s) s->destroy(_rewardedAd);
        _rewardedAd = {};
    }
    Log::info("Loading the rewarded ad.");
    ads::AdRequest request;
    if (!s || !handoff_ || _adUnitIdReward.empty()) {
        Log::error(std::string("Rewarded ad failed to load an ad with error : ") +
                   (_adUnitIdReward.empty() ? kNoUnit : kNoService));
        return;
    }
    Ref<AdsManager> self(this);
    s->loadRewarded(_adUnitIdReward, request,
                    handoff_->wrap(ads::LoadCallback([self](std::optional<ads::AdHandle> ad,
                                                            std::optional<ads::AdError> error) {
                        ads::AdService* svc = service();
                        AdsManager* m = self.get();
                        if (!m || !ad || error) {
                            if (ad && svc) svc->destroy(*ad);  // nobody will show it
                            if (m) Log::error("Rewarded ad failed to load an ad with error : " + errorText(error));
                            if (m) m->rewardedWaitsForNetwork_ = !EconomyPlatform::get().networkReachable();
                            return;
                        }
                        // At most one rewarded advertisement is held: a second load that
                        // lands gives the older one back.
                        if (m->_rewardedAd && m->_rewardedAd != *ad && svc) svc->destroy(m->_rewardedAd);
                        m->_rewardedAd = *ad;
                        Log::info("Rewarded ad loaded with response : " + (svc ? responseText(*svc, *ad) : ""));
                    })));
}

void AdsManager::LoadLoadInterstitialAd() {
    ads::AdService* s = service();
    if (_interstitialAd) {
        if (s) s->destroy(_interstitialAd);
        _interstitialAd = {};
    }
    Log::info("Loading the interstitial ad.");
    adRequest = ads::AdRequest{};
    if (!s || !handoff_ || _adUnitIdInterstitial.empty()) {
        Log::error(std::string("interstitial ad failed to load an ad with error : ") +
                   (_adUnitIdInterstitial.empty() ? kNoUnit : kNoService));
        return;
    }
    Ref<AdsManager> self(this);
    s->loadInterstitial(_adUnitIdInterstitial, adRequest,
                        handoff_->wrap(ads::LoadCallback([self](std::optional<ads::AdHandle> ad,
                                                                std::optional<ads::AdError> error) {
                            ads::AdService* svc = service();
                            AdsManager* m = self.get();
                            if (!m || !ad || error) {
                                if (ad && svc) svc->destroy(*ad);
                                if (m) Log::error("interstitial ad failed to load an ad with error : " + errorText(error));
                                if (m) m->interstitialWaitsForNetwork_ = !EconomyPlatform::get().networkReachable();
                                return;
                            }
                            if (m->_interstitialAd && m->_interstitialAd != *ad && svc) svc->destroy(m->_interstitialAd);
                            m->_interstitialAd = *ad;
                            Log::info("Interstitial ad loaded with response : " + (svc ? responseText(*svc, *ad) : ""));
                        })));
}

void AdsManager::ShowInterstitial() {
    ads::AdService* s = service();
    const int64_t now = Time::timeMicros();
    const int64_t spacing = Time::toMicros(kInterstitialSpacingSeconds);
    if (interstitialsShown_ > 0 && now - lastInterstitialAt_ < spacing) {
        Log::info(fmt::format("Interstitial ad held back: {:.7g} s of play since the last one.",
                              static_cast<double>(now - lastInterstitialAt_) / Time::kMicros));
        return;
    }
    if (_interstitialAd && s && s->canShow(_interstitialAd) && handoff_) {
        Log::info("Showing interstitial ad.");
        // The next one is asked for as this one leaves the screen (closed or failed to show):
        // destroying it while it shows would take it off the screen.
        Ref<AdsManager> self(this);
        auto reload = [self] {
            if (AdsManager* m = self.get()) m->LoadLoadInterstitialAd();
        };
        ads::FullScreenEvents events;
        events.fullScreenClosed = handoff_->wrap(std::function<void()>(reload));
        events.fullScreenFailed = handoff_->wrap(std::function<void(const ads::AdError&)>(
            [reload](const ads::AdError& e) {
                Log::error("Interstitial ad failed to show: " + e.toString());
                reload();
            }));
        s->setEvents(_interstitialAd, std::move(events));
        ++interstitialsShown_;
        lastInterstitialAt_ = now;
        s->show(_interstitialAd);
        return;
    }
    Log::error("Interstitial ad is not ready yet.");
}

void AdsManager::ShowRewardedVideo() {
    ads::AdService* s = service();
    if (_rewardedAd && s && s->canShow(_rewardedAd) && handoff_) {
        // One flag per showing, read and written on the frame thread only: a
        // service that reports the same reward twice pays once.
        auto paidOnce = std::make_shared<bool>(false);
        Ref<AdsManager> self(this);
        // One that fails to show pays nothing: the player is told, as when none was loaded,
        // and another is asked for.
        ads::FullScreenEvents events;
        events.fullScreenFailed = handoff_->wrap(std::function<void(const ads::AdError&)>(
            [self](const ads::AdError& e) {
                Log::error("Rewarded ad failed to show: " + e.toString());
                economy::noRewardedAdAvailable();
                if (AdsManager* m = self.get()) m->LoadRewardedAd();
            }));
        s->setEvents(_rewardedAd, std::move(events));
        s->showRewarded(_rewardedAd, handoff_->wrap(ads::RewardCallback([self, paidOnce](const ads::Reward& r) {
            rewarded(self, r, *paidOnce);
        })));
        return;
    }
    economy::noRewardedAdAvailable();
}

void AdsManager::rewarded(const Ref<AdsManager>& controller, const ads::Reward& reward, bool& paidOnce) {
    if (paidOnce) {
        Log::error("Rewarded ad reported its reward again for the same showing; it was paid once.");
        return;
    }
    paidOnce = true;
    Log::info(fmt::format("Rewarded ad rewarded the user. Type: {}, amount: {:.7g}.", reward.type, reward.amount));
    if (AdsManager* m = controller.get()) {
        m->CompleteMethod();
        return;
    }
    // The controller is gone (the end of a run): the flags are still paid, and
    // there is nobody to hold a new advertisement.
    economy::payPendingRewards();
}

void AdsManager::CompleteMethod() {
    economy::payPendingRewards();
    ++rewardsPaid_;
    LoadRewardedAd();
}

void AdsManager::ShowBanner() {
    ads::AdRequest request;
    Log::info("Loading banner ad.");
    ads::AdService* s = service();
    if (_bannerView && s) s->loadBanner(_bannerView, request);
}

void AdsManager::CreateBannerView() {
    Log::info("Creating banner view");
    ads::AdService* s = service();
    if (!s) return;
    // A view still held would otherwise stay on screen with no handle left to hide it.
    if (_bannerView) s->destroyBanner(_bannerView);
    _bannerView = {};
    if (_adUnitId.empty()) {
        Log::error(std::string("Banner view not created: ") + kNoUnit);
        return;
    }
    _bannerView = s->createBanner(_adUnitId, ads::AdSize::standardBanner(), ads::AdPosition::Top);
}

void AdsManager::HideBanner() {
    if (!_bannerView) return;
    Log::info("Destroying banner view.");
    if (ads::AdService* s = service()) s->destroyBanner(_bannerView);
    _bannerView = {};
}

}  // namespace kestrel
